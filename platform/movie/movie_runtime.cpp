/*
 * Moves the timeline along one path: begin, the go-to calls and tick store a frame in
 * pendingJump_, and followJumps enters it, updates which tap areas show and runs its actions.
 * busy_ marks a run under way, so a go-to call arriving from inside one only leaves its frame
 * pending. A tap runs its area's list through perform, which then follows jumps the same way. Host
 * code called by an action may end the movie, so the loops test ended_ again between steps.
 */
#include "platform/movie/movie_runtime.h"

#include <algorithm>

#include "platform/base/debug_log.h"
#include "platform/media/sound.h"

namespace kh {

MovieRuntime::MovieRuntime(std::shared_ptr<const MovieData> movie, Sound& sound, DebugLog& log, MovieHost* host,
                           int tickRate)
    : movie_(std::move(movie)), sound_(sound), log_(log), host_(host), tickRate_(std::max(1, tickRate)) {
  scene_.movie = movie_;
}

MovieRuntime::~MovieRuntime() { end(); }

const MovieScene* MovieRuntime::scene() const {
  if (ended_) return nullptr;
  // scene_.frame starts at 0 and frame_ at 1, so the first call resolves; later calls on the same
  // frame reuse the stored items.
  if (scene_.frame != frame_) resolveScene(scene_, frame_);
  return &scene_;
}

void MovieRuntime::attach(const std::shared_ptr<Control>& holder) {
  holder_ = holder;
  if (!holder) return;
  // The click handlers hold a weak reference, since the runtime owns the controls and a shared one
  // would form a cycle.
  std::weak_ptr<MovieRuntime> self = weak_from_this();
  for (std::size_t i = 0; i < movie_->areas.size(); ++i) {
    const MovieArea& a = movie_->areas[i];
    auto c = Control::make(a.name, ControlKind::Button);
    c->x = a.x;
    c->y = a.y;
    c->width = a.w;
    c->height = a.h;
    c->visible = frame_ >= a.firstFrame && frame_ <= a.lastFrame;
    c->bind(PointerEventType::Click, "movieArea", [self, i](const PointerEvent&) {
      auto rt = self.lock();
      if (!rt || rt->ended_) return;
      // Only a shown area answers (a click may have been aimed before the frame moved on).
      if (!rt->areas_[i] || !rt->areas_[i]->visible) return;
      rt->perform(rt->movie_->areas[i].actions);
    });
    holder->addChild(c);
    areas_.push_back(std::move(c));
  }
}

void MovieRuntime::begin() { jumpTo(1, true); }

void MovieRuntime::end() {
  if (ended_) return;
  ended_ = true;
  playing_ = false;
  pendingJump_ = 0;
  auto holder = holder_.lock();
  for (auto& c : areas_)
    if (holder && c) holder->removeChild(c.get());
  areas_.clear();
}

void MovieRuntime::play() {
  if (!ended_) playing_ = true;
}

void MovieRuntime::stop() { playing_ = false; }

void MovieRuntime::gotoAndPlay(int frame) { jumpTo(frame, true); }

void MovieRuntime::gotoAndStop(int frame) { jumpTo(frame, false); }

void MovieRuntime::jumpTo(int frame, bool play) {
  if (ended_) return;
  auto keep = shared_from_this();
  // Set before the frame is entered, so a stop among that frame's actions wins over gotoAndPlay.
  playing_ = play;
  pendingJump_ = std::clamp(frame, 1, movie_->frameCount);
  if (!busy_) followJumps();
}

void MovieRuntime::perform(const MovieActions& actions) {
  if (ended_) return;
  auto keep = shared_from_this();  // a host call may unload this movie
  if (busy_) {
    runList(actions);
    return;
  }
  busy_ = true;
  runList(actions);
  busy_ = false;
  followJumps();
}

void MovieRuntime::tick() {
  if (ended_ || !playing_ || movie_->frameCount <= 1) return;
  auto keep = shared_from_this();
  accumulated_ += movie_->fps;
  // At 24 fps and 30 ticks per second the sum reads 24, 48, 42, 36, 30: the first tick enters no
  // frame, the next four enter one each. playing_ is tested every round because an entered frame
  // may stop the movie.
  while (accumulated_ >= tickRate_ && playing_ && !ended_) {
    accumulated_ -= tickRate_;
    pendingJump_ = frame_ >= movie_->frameCount ? 1 : frame_ + 1;
    followJumps();
  }
  if (!playing_) accumulated_ = 0;
}

void MovieRuntime::followJumps() {
  int entered = 0;
  busy_ = true;
  while (pendingJump_ != 0 && !ended_) {
    int f = pendingJump_;
    // Cleared before the actions run, so a go-to among them survives for the next round.
    pendingJump_ = 0;
    if (++entered > movie_limits::kMaxJumpsPerStep) {
      log_.trace("movie: frames keep jumping (frame " + std::to_string(frame_) + "), stopped");
      playing_ = false;
      break;
    }
    setFrame(f);
    if (const MovieActions* list = movie_->actionsAt(f)) runList(*list);
  }
  busy_ = false;
}

void MovieRuntime::setFrame(int frame) {
  frame_ = frame;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    const MovieArea& a = movie_->areas[i];
    areas_[i]->visible = frame >= a.firstFrame && frame <= a.lastFrame;
  }
}

void MovieRuntime::runList(const MovieActions& actions) {
  for (const MovieAction& a : actions) {
    if (ended_) return;
    switch (a.op) {
      case MovieActionOp::Stop:
        playing_ = false;
        break;
      case MovieActionOp::Play:
        playing_ = true;
        break;
      case MovieActionOp::GotoAndPlay:
      case MovieActionOp::GotoAndStop:
        playing_ = a.op == MovieActionOp::GotoAndPlay;
        // A later go-to in the same list replaces this one; a later stop changes only playing_,
        // and the jump is still made.
        pendingJump_ = std::clamp(a.frame, 1, movie_->frameCount);
        break;
      case MovieActionOp::PlaySound:
        if (a.sound >= 0 && static_cast<std::size_t>(a.sound) < movie_->sounds.size())
          sound_.playBytes(movie_->sounds[static_cast<std::size_t>(a.sound)]);
        break;
      case MovieActionOp::StopSounds:
        sound_.stopAll();
        break;
      case MovieActionOp::Evaluate:
        if (host_) host_->evaluate(a.numbers);
        else log_.trace("movie: evaluate with no host");
        break;
      case MovieActionOp::HomeClicked:
        if (host_) host_->homeClicked();
        else log_.trace("movie: home_Clicked with no host");
        break;
    }
  }
}

Control* MovieRuntime::areaControl(const std::string& name) const {
  if (ended_) return nullptr;
  for (const auto& c : areas_)
    if (c->name() == name && c->visible) return c.get();
  return nullptr;
}

}  // namespace kh
