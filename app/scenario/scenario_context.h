// What the scenario runner's verbs work on: the options, the settings, app storage, the
// platform and app of the run, and the pointer's last press.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "platform/platform.h"

namespace kh {

using ScriptWords = std::vector<std::string>;

struct ScenarioContext {
  ScenarioOptions& options;
  std::ostream& out;
  Settings settings;
  std::filesystem::path storage;
  bool ownStorage = false;
  bool grant = true;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<AppShell> app;
  double pressX = 0, pressY = 0;

  // The topmost shown control of this name, or nullptr.
  Control* findShown(const std::string& name) const;
  // Every control of this name on the display, topmost last ("a.b": b inside each a).
  std::vector<Control*> findAll(const std::string& name) const;
  // The shown one of those, else the topmost; nullptr when none is on the display.
  Control* pick(const std::string& name) const;
};

// One verb of the script language (or one kind of expectation): its name, the fewest
// words that follow it, how it is written, and what it does. A verb returns false with a
// reason when its line fails.
struct ScenarioVerb {
  std::string name;
  std::size_t arguments = 0;
  std::string usage;
  std::function<bool(ScenarioContext&, const ScriptWords&, std::string& why)> action;
  bool beforeStart = false;  // may run before "start"
};

// The verbs, each table in its own file, and the expectations of "expect".
const std::vector<ScenarioVerb>& runVerbs();
const std::vector<ScenarioVerb>& inputVerbs();
const std::vector<ScenarioVerb>& movieVerbs();
const std::vector<ScenarioVerb>& expectations();

// Number parsing and byte display shared by the verbs.
bool parseScriptNumber(const std::string& s, double& v);
bool parseScriptInt(const std::string& s, long long& v);
std::string printableBytes(const std::string& bytes);

}  // namespace kh
