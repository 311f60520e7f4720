// The debug log: a sink of short trace lines. The app only writes to it; tests and the
// scenario runner read it back. Each line stays one line: control bytes (line breaks among
// them) are written as \xNN.
//
// The store is bounded: it keeps the most recent lines, up to the bound given when it is
// made, and drops the oldest one for each line beyond it; lines(), contains() and count()
// see only the kept lines. An echo to standard error shows every line.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kh {

class DebugLog {
 public:
  // The default bound: far more lines than any scripted run or test writes, so whatever
  // reads the log back sees the whole run.
  static constexpr std::size_t kReadBackLines = 200000;
  // The app on the real clock keeps a short recent history: it runs for as long as it is
  // left open, and nothing in it reads the lines back.
  static constexpr std::size_t kAppLines = 2000;

  // Keeps the maxLines most recent lines (at least one).
  explicit DebugLog(std::size_t maxLines = kReadBackLines);

  void trace(std::string line);
  // The kept lines, oldest first.
  const std::deque<std::string>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  // How many kept lines hold text.
  std::size_t count(std::string_view text) const;
  // Also echo each line to standard error (the app binary does; tests do not).
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::deque<std::string> lines_;
  std::size_t maxLines_;
  bool echo_ = false;
};

}  // namespace kh
