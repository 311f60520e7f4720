/*
 * Holds the player's state and tells listeners of changes by kind only, so they read the new
 * values back from the model. Fields are therefore set before raise(), which calls the listeners
 * directly, in the order they were added. beginOpening() only counts and records the return
 * screen; open() then resets the per-movie state and raises the change.
 */
#include "lessons/player_model.h"

namespace kh {

void PlayerModel::raise(Change change) {
  for (const Listener& l : listeners_) l(change);
}

void PlayerModel::beginOpening(std::string returnScreen) {
  ++opening_;
  returnScreen_ = std::move(returnScreen);
}

void PlayerModel::open(std::string moviePath, std::string testId, bool seekBar) {
  moviePath_ = std::move(moviePath);
  testId_ = std::move(testId);
  seekBar_ = seekBar;
  state_ = MovieState::Loading;
  notice_ = Notice::None;
  panelPlace_ = seekBar ? PanelPlace::WithSeekBar : PanelPlace::WithoutSeekBar;
  currentFrame_ = totalFrames_ = 0;
  raise(Change::Opened);
}

void PlayerModel::movieMissing() {
  state_ = MovieState::Failed;
  notice_ = Notice::MovieMissing;
  raise(Change::Notice);
}

void PlayerModel::loadFinished(bool ok) {
  if (ok) {
    state_ = MovieState::Playing;
    return;
  }
  state_ = MovieState::Failed;
  notice_ = Notice::MovieBroken;
  raise(Change::Notice);
}

void PlayerModel::togglePanel() {
  // From 1 the panel is lowered and the state becomes 2; the next tap reverses both. open() leaves
  // this state alone.
  if (toggleState_ == 1) {
    panelPlace_ = PanelPlace::Lowered;
    toggleState_ = 2;
  } else {
    panelPlace_ = PanelPlace::WithSeekBar;
    toggleState_ = 1;
  }
  raise(Change::Panel);
}

void PlayerModel::showPlayback(int currentFrame, int totalFrames) {
  currentFrame_ = currentFrame;
  totalFrames_ = totalFrames;
  raise(Change::Playback);
}

void PlayerModel::setRewardRunning(bool running) {
  // Setting the same value again raises nothing.
  if (rewardRunning_ == running) return;
  rewardRunning_ = running;
  raise(Change::Reward);
}

void PlayerModel::close() {
  state_ = MovieState::Closed;
  notice_ = Notice::None;
  rewardRunning_ = false;
  raise(Change::Closed);
}

}  // namespace kh
