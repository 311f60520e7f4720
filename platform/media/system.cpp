/*
 * Answers system requests without a device: most calls are noted as text in calls_ and the trace,
 * and the storage answer is fixed at construction.
 */
#include "platform/media/system.h"

#include "platform/base/debug_log.h"
#include "platform/loop/event_loop.h"

namespace kh {

HeadlessSystem::HeadlessSystem(EventLoop& loop, DebugLog& log, bool grantStorage)
    : loop_(loop), log_(log), grant_(grantStorage) {}

void HeadlessSystem::record(const std::string& call) {
  calls_.push_back(call);
  log_.trace("system: " + call);
}

std::string HeadlessSystem::storagePermissionStatus() { return grant_ ? "granted" : "denied"; }

void HeadlessSystem::requestStoragePermission(std::function<void(const std::string&)> onResult) {
  record("permission-prompt");
  std::string answer = grant_ ? "granted" : "denied";
  // Posted, not called here, so the answer arrives as a loop event; it is copied into the closure.
  loop_.post([onResult = std::move(onResult), answer] { onResult(answer); });
}

void HeadlessSystem::openUrl(const std::string& url) { record("open-url " + url); }

void HeadlessSystem::exitApp() {
  // A repeated exit is neither recorded nor passed to the loop again.
  if (exited_) return;
  record("exit");
  exited_ = true;
  loop_.quit();
}

void HeadlessSystem::reclaimMemory() { record("reclaim-memory"); }

void HeadlessSystem::backKeyDefault() {
  // A back key that nobody cancels leaves the app, as on a phone.
  record("back-default");
  // The first time, calls_ gains "back-default", then "exit".
  exitApp();
}

}  // namespace kh
