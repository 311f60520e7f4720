// The timeline: numbered positions, some labelled, each with an ordered list of set-ups
// that run, in the order they were added, every time the playhead arrives there (by a
// jump, a page step or by playing), so several subsystems can each add theirs to a screen. The
// timeline stands still unless play() was called; while playing it moves one position per
// frame tick.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kh {

class Timeline {
 public:
  explicit Timeline(int totalPositions);

  int totalPositions() const { return total_; }
  int current() const { return current_; }
  bool playing() const { return playing_; }

  void setLabel(int position, const std::string& label);
  // 0 when no position has this label.
  int positionOf(const std::string& label) const;
  // The label of the position itself, or "".
  std::string labelAt(int position) const;
  // The label of the current position or of the nearest labelled position before it.
  std::string currentLabel() const;

  // Adds a set-up after those the position has already.
  void addSetup(int position, std::function<void()> setup);
  bool hasSetup(int position) const { return setups_.count(position) != 0; }
  // Runs before a position's set-up: the display places that position's controls.
  void setArriveHook(std::function<void(int from, int to)> hook) { arrive_ = std::move(hook); }

  void stop() { playing_ = false; }
  void play() { playing_ = true; }
  // Jumps and stands still there; false for an unknown label or a position out of range.
  bool gotoAndStop(int position);
  bool gotoAndStop(const std::string& label);
  // Page steps: one position forward or back, then stand still.
  bool nextPosition();
  bool previousPosition();
  // Called at each frame tick: a playing timeline moves on one position (and stops at
  // the last one).
  void frameTick();

 private:
  void arrive(int position);
  int total_;
  int current_ = 0;
  bool playing_ = false;
  std::map<int, std::string> labels_;
  std::map<std::string, int> positions_;
  std::map<int, std::vector<std::function<void()>>> setups_;
  std::function<void(int, int)> arrive_;
};

}  // namespace kh
