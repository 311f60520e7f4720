// System calls the app makes: the storage-access permission, the OS back key's default
// action, opening a URL in the external browser, ending the app and asking to reclaim
// released memory. The headless backend answers from its settings and records each call.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kh {

class EventLoop;
class DebugLog;

class System {
 public:
  virtual ~System() = default;
  // "granted" or another status text.
  virtual std::string storagePermissionStatus() = 0;
  // Asks the user; the result arrives later as a loop event.
  virtual void requestStoragePermission(std::function<void(const std::string& status)> onResult) = 0;
  virtual void openUrl(const std::string& url) = 0;
  virtual void exitApp() = 0;
  virtual bool exited() const = 0;
  virtual void reclaimMemory() = 0;
  // The platform's own action for a back key that the app did not cancel.
  virtual void backKeyDefault() = 0;
};

// Answers the permission from a setting, records every call ("open-url URL", "exit",
// "reclaim-memory", "back-default", "permission-prompt") and writes it to the debug log.
class HeadlessSystem : public System {
 public:
  HeadlessSystem(EventLoop& loop, DebugLog& log, bool grantStorage);
  std::string storagePermissionStatus() override;
  void requestStoragePermission(std::function<void(const std::string&)> onResult) override;
  void openUrl(const std::string& url) override;
  void exitApp() override;
  bool exited() const override { return exited_; }
  void reclaimMemory() override;
  void backKeyDefault() override;
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  void record(const std::string& call);
  EventLoop& loop_;
  DebugLog& log_;
  bool grant_;
  bool exited_ = false;
  std::vector<std::string> calls_;
};

}  // namespace kh
