#include "lessons/exercise_clock.h"

#include "platform/base/handler_registry.h"

namespace kh {

void ExerciseClock::create() {
  timedone_ = 0;
  myTimer_ = loop_.makeTimer(1000, [this] { timerListener(); });
}

void ExerciseClock::start() {
  timedone_ = 0;
  if (myTimer_) {
    myTimer_->stop();
    myTimer_->start();
  }
}

void ExerciseClock::stop() {
  if (myTimer_) myTimer_->stop();
}

void ExerciseClock::registerHandlers(HandlerRegistry& h) {
  h.add("timerListener", [this] { timerListener(); });
}

std::optional<std::string> ExerciseClock::field(const std::string& name) const {
  if (name == "timedone") return std::to_string(timedone_);
  return std::nullopt;
}

void ExerciseClock::fieldNames(std::vector<std::string>& out) const { out.emplace_back("timedone"); }

}  // namespace kh
