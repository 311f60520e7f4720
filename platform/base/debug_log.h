// The debug log: a sink of short trace lines. The app only writes to it; tests and the
// scenario runner read it back. Each line stays one line: control bytes (line breaks among
// them) are written as \xNN.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kh {

class DebugLog {
 public:
  void trace(std::string line);
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  // How many lines hold text.
  std::size_t count(std::string_view text) const;
  // Also echo each line to standard error (the app binary does; tests do not).
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
};

}  // namespace kh
