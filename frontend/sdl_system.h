// The desktop System: the storage permission is always granted, URLs open in the
// system's browser (SDL_OpenURL), exitApp ends the event loop, reclaimMemory hands freed
// heap back to the OS, and the back key's default action ends the app.
#pragma once
#include <string>

#include "platform/media/system.h"

namespace kh {

class EventLoop;
class DebugLog;

class SdlSystem : public System {
 public:
  SdlSystem(EventLoop& loop, DebugLog& log) : loop_(loop), log_(log) {}
  std::string storagePermissionStatus() override { return "granted"; }
  void requestStoragePermission(std::function<void(const std::string&)> onResult) override;
  void openUrl(const std::string& url) override;
  void exitApp() override;
  bool exited() const override { return exited_; }
  void reclaimMemory() override;
  void backKeyDefault() override;

 private:
  EventLoop& loop_;
  DebugLog& log_;
  bool exited_ = false;
};

}  // namespace kh
