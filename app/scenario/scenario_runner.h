// The scenario runner: drives the app headless on the virtual clock from a script of one
// command a line ("start", "tick 3", "tap dl_411", "expect screen maina", ...). It stops at
// the first unmet expectation, failed command or wiring defect with "FAIL <line>: <why>".
// The verbs are tables (scenario_context.h), one file per group.
#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/settings.h"

namespace kh {

class Stage;
class ScreenDocument;
class Platform;
class AppShell;
struct ScenarioContext;

struct ScenarioOptions {
  // The application directory must be given; storage empty: a fresh temporary folder,
  // removed at the end.
  AppPaths paths;
  std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE
  // Draws the display to a PNG (the frontend's offscreen renderer).
  std::function<bool(const Stage&, const ScreenDocument&, const std::filesystem::path& assets, const std::string& png,
                     std::string& error)>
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
  AppShell* app() const;
  Platform* platform() const;
  const std::filesystem::path& storage() const;
  const std::string& failure() const { return failure_; }

  // Splits one script line into words; quoted texts keep blanks and take \xNN, \" and \\.
  static std::optional<std::vector<std::string>> tokenize(const std::string& line, std::string& error);
  // Every verb and expectation with its usage, one a line.
  static std::string usage();

 private:
  bool command(const std::vector<std::string>& words, std::string& why);

  ScenarioOptions options_;
  std::unique_ptr<ScenarioContext> ctx_;
  std::string failure_;
};

}  // namespace kh
