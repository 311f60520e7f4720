#include "platform/base/debug_log.h"

#include <cstdio>

namespace kh {

namespace {

// A trace line stays one line: control bytes (line breaks above all, which would let a
// name from outside, such as a zip entry's, forge lines of its own) are written as \xNN.
void escapeControlBytes(std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x20 && line[i] != 0x7f) ++i;
  if (i == line.size()) return;
  std::string out = line.substr(0, i);
  static constexpr char kHex[] = "0123456789abcdef";
  for (; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c != 0x7f) {
      out += line[i];
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  }
  line = std::move(out);
}

}  // namespace

void DebugLog::trace(std::string line) {
  escapeControlBytes(line);
  if (echo_) std::fprintf(stderr, "[log] %s\n", line.c_str());
  // Keep a bounded history so a long run cannot grow memory without end.
  constexpr std::size_t kMaxLines = 200000;
  if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
  lines_.push_back(std::move(line));
}

bool DebugLog::contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace kh
