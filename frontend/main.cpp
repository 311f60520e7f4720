// kahkeshan: the app. With --headless --script FILE it runs a scenario on the virtual
// clock without a window; otherwise it opens the window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "frontend/renderer.h"
#include "frontend/sdl_sound.h"
#include "frontend/sdl_system.h"
#include "frontend/window.h"
#include "platform/base/install_layout.h"
#include "platform/platform.h"

namespace {

struct Args {
  bool headless = false;
  bool names = false;
  bool fullscreen = false;
  std::string script;
  std::string windowPicture;  // the window's picture, saved every few seconds and at the end
  kh::AppPaths paths;
  std::vector<std::pair<std::string, std::string>> settings;
};

int usage() {
  std::fprintf(stderr,
               "usage: kahkeshan [--fullscreen] [--window-picture FILE.png] [--storage DIR] [--appdir DIR] [--set NAME=VALUE]...\n"
               "       kahkeshan --headless --script FILE [--storage DIR] [--appdir DIR] [--set NAME=VALUE]...\n"
               "       kahkeshan --names [--appdir DIR]\n");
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
    else if (s == "--names") a.names = true;
    else if (s == "--fullscreen") a.fullscreen = true;
    else if (s == "--script") { if (!value(a.script)) return false; }
    else if (s == "--window-picture") { if (!value(a.windowPicture)) return false; }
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

// The application directory: --appdir, else the one beside the binary or installed with it.
bool resolveAppDir(kh::AppPaths& paths) {
  if (paths.appDir.empty()) paths.appDir = kh::findAppDir(kh::runningExecutable());
  if (!paths.appDir.empty()) return true;
  std::fprintf(stderr, "kahkeshan: no application directory found beside the binary; give --appdir DIR\n");
  return false;
}

// Every name the app answers to, one a line, sorted.
int printNames(Args& a) {
  kh::AppPaths paths = a.paths;
  if (!resolveAppDir(paths)) return 1;
  paths.storage = std::filesystem::temp_directory_path();  // nothing is read or written there
  std::string error;
  auto doc = kh::Platform::loadDocument(paths, error);
  if (!doc) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  kh::Platform platform(kh::Settings::defaults(), paths, std::move(*doc), /*virtualClock=*/true, true);
  kh::AppShell app(platform);
  for (const std::string& n : app.names()) std::printf("%s\n", n.c_str());
  return 0;
}

volatile std::sig_atomic_t gStopRequested = 0;
void requestStop(int) { gStopRequested = 1; }

// The app in its window, on the real clock, until it ends (also on SIGINT or SIGTERM).
int runWindowed(Args& a) {
  kh::AppPaths paths = a.paths;
  if (!resolveAppDir(paths)) return 1;
  if (paths.storage.empty()) {
    const char* home = std::getenv("HOME");
    paths.storage = std::filesystem::path(home ? home : "/tmp") / ".local/share/kahkeshan";
  }
  std::error_code ec;
  std::filesystem::create_directories(paths.storage, ec);
  kh::Settings settings = kh::Settings::defaults();
  for (const auto& [k, v] : a.settings)
    if (!settings.set(k, v)) {
      std::fprintf(stderr, "unknown setting or bad value: %s\n", k.c_str());
      return 2;
    }
  std::string error;
  auto doc = kh::Platform::loadDocument(paths, error);
  if (!doc) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  kh::Platform platform(
      settings, paths, std::move(*doc), /*virtualClock=*/false, /*grantStorage=*/true,
      [](kh::Platform& p) { return std::make_unique<kh::SdlSystem>(p.loop, p.log); },
      [](kh::Platform& p) { return std::make_unique<kh::SdlSound>(p.document, p.paths.assets(), p.log); });
  platform.log.setEcho(true);
  kh::AppWindow::Options options;
  options.fullscreen = a.fullscreen;
  auto window = kh::AppWindow::open(platform.stage, *platform.system, platform.document, paths.assets(), options, error);
  if (!window) {
    std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
    return 1;
  }
  kh::AppShell app(platform);
  window->setEdgeSwipeBack([&app] { return app.edgeSwipeIsBack(); });
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  platform.loop.setFrameHandler([&] {
    if (!window->pollInput() || gStopRequested) platform.system->exitApp();
    if (platform.system->exited()) return;
    app.frameTick();
    window->drawFrame();
  });
  // Under a virtual display nobody sees the window: its picture is saved to a file instead.
  std::unique_ptr<kh::RepeatingTimer> pictureTimer;
  auto savePicture = [&] {
    std::string why;
    if (!window->screenshot(a.windowPicture, why)) std::fprintf(stderr, "cannot save the window's picture: %s\n", why.c_str());
  };
  if (!a.windowPicture.empty()) {
    pictureTimer = platform.loop.makeTimer(2000, savePicture);
    pictureTimer->start();
  }
  app.start();
  platform.loop.run();
  if (!a.windowPicture.empty()) savePicture();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) return usage();
  if (args.names) return printNames(args);
  if (args.headless) {
    kh::ScenarioOptions o;
    o.paths = args.paths;
    if (!resolveAppDir(o.paths)) return 1;
    o.settings = args.settings;
    o.screenshot = kh::renderStageToPng;
    kh::ScenarioRunner runner(std::move(o));
    return runner.runFile(args.script);
  }
  return runWindowed(args);
}
