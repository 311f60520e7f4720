// The scenario runner: drives the app headless on the virtual clock from a script of one
// command a line ("start", "tick 3", "tap dl_411", "expect screen maina", ...). It stops at
// the first unmet expectation with "FAIL <line>: <why>".
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/settings.h"

namespace kh {

class Stage;
class ScreenDocument;
class Platform;
class AppShell;

struct ScenarioOptions {
  AppPaths paths;           // storage empty: a fresh temporary folder, removed at the end
  std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE
  // Draws the display to a PNG (the frontend's offscreen renderer).
  std::function<bool(const Stage&, const ScreenDocument&, const std::filesystem::path& assets,
                     const std::string& png, std::string& error)>
      screenshot;
  std::ostream* out = nullptr;  // FAIL lines and dump output; std::cout when null
  int settleLimitMs = 20000;
};

class ScenarioRunner {
 public:
  explicit ScenarioRunner(ScenarioOptions options);
  ~ScenarioRunner();

  // Runs a whole script; returns 0 when every line held, 1 at the first failure.
  int runText(const std::string& script);
  int runFile(const std::filesystem::path& file);

  // The app of the last run, for tests that look further (null before "start").
  AppShell* app() const { return app_.get(); }
  Platform* platform() const { return platform_.get(); }
  const std::filesystem::path& storage() const { return storage_; }
  const std::string& failure() const { return failure_; }

  // Splits one script line into words; quoted texts keep blanks and take \xNN, \" and \\.
  static std::optional<std::vector<std::string>> tokenize(const std::string& line, std::string& error);

 private:
  // Runs one command; returns false with a reason when it failed.
  bool command(const std::vector<std::string>& words, std::string& why);
  bool expect(const std::vector<std::string>& words, std::string& why);
  bool startApp(std::string& why);
  std::string dump() const;

  ScenarioOptions options_;
  Settings settings_;
  std::filesystem::path storage_;
  bool ownStorage_ = false;
  bool grant_ = true;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<AppShell> app_;
  double pressX_ = 0, pressY_ = 0;
  std::string failure_;
};

}  // namespace kh
