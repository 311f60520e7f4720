/*
 * Counts whole seconds with a repeating 1000 ms timer: create makes the timer that start and stop
 * drive, and stop leaves the count readable until the next start or create.
 */
#include "lessons/exercise_clock.h"

#include "platform/base/handler_registry.h"

namespace kh {

void ExerciseClock::create() {
  seconds_ = 0;
  timer_ = loop_.makeTimer(1000, [this] { tick(); });
}

void ExerciseClock::start() {
  seconds_ = 0;
  // Before create there is no timer, and only the count is reset.
  if (timer_) {
    timer_->stop();
    timer_->start();
  }
}

void ExerciseClock::stop() {
  if (timer_) timer_->stop();
}

void ExerciseClock::registerHandlers(HandlerRegistry& h) {
  h.add("timerListener", [this] { tick(); });
}

std::optional<std::string> ExerciseClock::field(const std::string& name) const {
  if (name == "timedone") return std::to_string(seconds_);
  return std::nullopt;
}

void ExerciseClock::fieldNames(std::vector<std::string>& out) const { out.emplace_back("timedone"); }

}  // namespace kh
