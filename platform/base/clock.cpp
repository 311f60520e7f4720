/*
 * Reads the monotonic steady clock and truncates the result to whole microseconds.
 */
#include "platform/base/clock.h"

#include <chrono>

namespace kh {

Micros RealClock::now() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kh
