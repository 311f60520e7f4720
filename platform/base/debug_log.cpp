#include "platform/base/debug_log.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/one_line.h"

namespace kh {

DebugLog::DebugLog(std::size_t maxLines) : maxLines_(std::max<std::size_t>(1, maxLines)) {}

void DebugLog::trace(std::string line) {
  // A trace line stays one line: a name from outside, such as a zip entry's, must not be
  // able to forge lines of its own.
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      line = oneLine(line);
      break;
    }
  }
  if (echo_) std::fprintf(stderr, "[log] %s\n", line.c_str());
  // A bounded history, so a long run cannot grow memory without end.
  if (lines_.size() >= maxLines_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

bool DebugLog::contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::size_t DebugLog::count(std::string_view text) const {
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.find(text) != std::string::npos;
  return n;
}

}  // namespace kh
