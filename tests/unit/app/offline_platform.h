// The platform a test drives the whole app on: the real screen document from the build's
// application directory, the virtual clock, and every server at an address where nothing
// answers. Null, with a recorded failure, when the document does not load.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kh::test {

inline std::unique_ptr<Platform> offlinePlatform(const std::filesystem::path& storage) {
  AppPaths paths{KAHKESHAN_APPDIR, storage};
  std::string error;
  auto doc = Platform::loadDocument(paths, error);
  if (!doc) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  Settings s = Settings::defaults();
  s.content_server = s.panel_server = s.report_server = "https://127.0.0.1:9";
  return std::make_unique<Platform>(s, paths, std::move(*doc), PlatformOptions(ClockKind::Virtual));
}

}  // namespace kh::test
