/*
 * Logs each defect, then records it in process-wide state. The mutex guards the text, which is
 * handed out as a copy; the atomic count is read without locking.
 */
#include "platform/base/defects.h"

#include <atomic>
#include <mutex>

#include "platform/base/debug_log.h"

namespace kh {

namespace {
std::atomic<std::uint64_t> gCount{0};
std::mutex gMutex;
std::string gLast;
}  // namespace

void reportWiringDefect(DebugLog& log, const std::string& what) {
  log.trace("BIND ERROR: " + what);
  std::lock_guard lock(gMutex);
  gLast = what;
  ++gCount;
}

std::uint64_t wiringDefectCount() { return gCount.load(); }

std::string lastWiringDefect() {
  std::lock_guard lock(gMutex);
  return gLast;
}

}  // namespace kh
