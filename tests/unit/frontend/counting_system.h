// A platform System for input tests: it grants storage, does nothing else, and counts how
// often the back key's default action (leaving the app) was asked for.
#pragma once
#include <functional>
#include <string>

#include "platform/media/system.h"

namespace kh::test {

struct CountingSystem : System {
  std::string storagePermissionStatus() override { return "granted"; }
  void requestStoragePermission(std::function<void(const std::string&)>) override {}
  void openUrl(const std::string&) override {}
  void exitApp() override {}
  bool exited() const override { return false; }
  void reclaimMemory() override {}
  void backKeyDefault() override { ++backDefaults; }
  int backDefaults = 0;
};

}  // namespace kh::test
