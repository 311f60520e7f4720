// The exercise clock `myTimer`: a repeating 1000 ms timer made once at start-up, whose
// ticks count `timedone`, the whole seconds since the open movie was opened. The player
// starts it for every movie it opens; grading and every player teardown stop it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/field_source.h"
#include "platform/loop/event_loop.h"

namespace kh {

class HandlerRegistry;

class ExerciseClock : public FieldSource {
 public:
  explicit ExerciseClock(EventLoop& loop) : loop_(loop) {}

  // Start-up: no seconds counted and the timer made with tick on its tick, not started.
  void create();
  bool created() const { return static_cast<bool>(timer_); }
  // The count back to 0 and the timer started (its first tick one period later).
  void start();
  void stop();
  bool running() const { return timer_ && timer_->running(); }
  // A tick: one more second.
  // contract name: timerListener
  void tick() { ++seconds_; }
  // The whole seconds counted since the start.
  // contract name: timedone
  int seconds() const { return seconds_; }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  EventLoop& loop_;
  std::unique_ptr<RepeatingTimer> timer_;
  int seconds_ = 0;
};

}  // namespace kh
