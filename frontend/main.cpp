// kahkeshan: the app. With --headless --script FILE it runs a scenario on the virtual
// clock without a window; otherwise it opens the window.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/scenario_runner.h"

namespace {

struct Args {
  bool headless = false;
  bool fullscreen = false;
  std::string script;
  kh::AppPaths paths;
  std::vector<std::pair<std::string, std::string>> settings;
};

int usage() {
  std::fprintf(stderr,
               "usage: kahkeshan [--fullscreen] [--storage DIR] [--appdir DIR] [--set NAME=VALUE]...\n"
               "       kahkeshan --headless --script FILE [--storage DIR] [--appdir DIR] [--set NAME=VALUE]...\n");
  return 2;
}

bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (s == "--headless") a.headless = true;
    else if (s == "--fullscreen") a.fullscreen = true;
    else if (s == "--script") { if (!value(a.script)) return false; }
    else if (s == "--storage") { if (!value(v)) return false; a.paths.storage = v; }
    else if (s == "--appdir") { if (!value(v)) return false; a.paths.appDir = v; }
    else if (s == "--set") {
      if (!value(v)) return false;
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return false;
      a.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else return false;
  }
  return !a.headless || !a.script.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) return usage();
  if (args.headless) {
    kh::ScenarioOptions o;
    o.paths = args.paths;
    o.settings = args.settings;
    kh::ScenarioRunner runner(std::move(o));
    return runner.runFile(args.script);
  }
  std::fprintf(stderr, "the window is not built yet\n");
  return 1;
}
