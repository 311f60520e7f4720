/*
 * Moves a playhead over positions 1 to the total. Jumps, steps and ticks all end in arrive(),
 * which sets the playhead, then calls the hook, then the set-ups. The playhead starts at 0, so the
 * first step or tick arrives at 1.
 */
#include "platform/display/timeline.h"

namespace kh {

Timeline::Timeline(int totalPositions) : total_(totalPositions) {}

void Timeline::setLabel(int position, const std::string& label) {
  if (position < 1 || position > total_ || label.empty()) return;
  labels_[position] = label;
  positions_[label] = position;
}

int Timeline::positionOf(const std::string& label) const {
  auto it = positions_.find(label);
  return it == positions_.end() ? 0 : it->second;
}

std::string Timeline::labelAt(int position) const {
  auto it = labels_.find(position);
  return it == labels_.end() ? std::string() : it->second;
}

std::string Timeline::currentLabel() const {
  // With labels at 3 and 7, a playhead at 5 finds 7 and steps back to 3; at 2 it finds 3, the
  // first, and the result is empty.
  auto it = labels_.upper_bound(current_);
  if (it == labels_.begin()) return {};
  --it;
  return it->second;
}

void Timeline::addSetup(int position, std::function<void()> setup) { setups_[position].push_back(std::move(setup)); }

void Timeline::arrive(int position) {
  int from = current_;
  current_ = position;
  if (arrive_) arrive_(from, position);
  auto it = setups_.find(position);
  if (it == setups_.end()) return;
  const auto setups = it->second;  // a set-up may add set-ups
  for (const auto& setup : setups) setup();
}

bool Timeline::gotoAndStop(int position) {
  if (position < 1 || position > total_) return false;
  // Cleared before arriving, so a set-up that calls play() leaves the timeline playing.
  playing_ = false;
  arrive(position);
  return true;
}

bool Timeline::gotoAndStop(const std::string& label) {
  int p = positionOf(label);
  return p != 0 && gotoAndStop(p);
}

bool Timeline::nextPosition() { return current_ < total_ && gotoAndStop(current_ + 1); }

bool Timeline::previousPosition() { return current_ > 1 && gotoAndStop(current_ - 1); }

void Timeline::frameTick() {
  if (!playing_) return;
  // Arriving at the last position leaves playing_ set; the next tick clears it.
  if (current_ >= total_) {
    playing_ = false;
    return;
  }
  arrive(current_ + 1);
}

}  // namespace kh
