// kahkeshan: the app. With --headless --script FILE it runs a scenario on the virtual
// clock without a window; otherwise it opens the window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "build_settings.h"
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
  bool help = false;
  bool version = false;
  std::string script;
  std::string windowPicture;  // the window's picture, saved every few seconds and at the end
  kh::AppPaths paths;
  std::vector<std::pair<std::string, std::string>> settings;
};

const char kUsage[] =
    "usage: kahkeshan [--fullscreen] [--window-picture FILE.png] [--storage DIR] [--appdir DIR] [--set NAME=VALUE]...\n"
    "       kahkeshan --headless --script FILE [--storage DIR] [--appdir DIR] [--set NAME=VALUE]...\n"
    "       kahkeshan --names [--appdir DIR]\n"
    "       kahkeshan --help | --version\n";

const char kHelp[] =
    "\n"
    "Lessons, movies and exercises for the fourth school grade.\n"
    "\n"
    "  --fullscreen             open the window full-screen\n"
    "  --window-picture FILE    save the window's picture to FILE every 2 seconds and at the end\n"
    "  --storage DIR            the app's storage (default: $XDG_DATA_HOME/kahkeshan, else\n"
    "                           ~/.local/share/kahkeshan)\n"
    "  --appdir DIR             the application directory (default: the one beside the binary)\n"
    "  --set NAME=VALUE         override a build setting: content_server, panel_server,\n"
    "                           report_server, ca_file, package_id, movie_ext, fps, removable_roots\n"
    "  --headless --script FILE run a scenario file without a window on the virtual clock\n"
    "  --names                  list every name the app answers to\n"
    "  --help, --version        print this text or the version and end\n";

// A bad command line: one line on standard error, exit status 2.
int badUsage(const std::string& why) {
  std::fprintf(stderr, "kahkeshan: %s (kahkeshan --help shows the options)\n", why.c_str());
  return 2;
}

// Reads the command line into a; on a bad one returns its one-line reason.
std::optional<std::string> parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    std::string v;
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto takesValue = [&](std::string& out) -> std::optional<std::string> {
      if (!value(out)) return s + " needs a value";
      return std::nullopt;
    };
    std::optional<std::string> bad;
    if (s == "--help" || s == "-h") a.help = true;
    else if (s == "--version") a.version = true;
    else if (s == "--headless") a.headless = true;
    else if (s == "--names") a.names = true;
    else if (s == "--fullscreen") a.fullscreen = true;
    else if (s == "--script") bad = takesValue(a.script);
    else if (s == "--window-picture") bad = takesValue(a.windowPicture);
    else if (s == "--storage") {
      bad = takesValue(v);
      a.paths.storage = v;
    } else if (s == "--appdir") {
      bad = takesValue(v);
      a.paths.appDir = v;
    } else if (s == "--set") {
      bad = takesValue(v);
      if (bad) return bad;
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, not \"" + v + "\"";
      a.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (s.rfind("-", 0) == 0) return "unknown option " + s;
    else return "unexpected argument \"" + s + "\"";
    if (bad) return bad;
  }
  if (a.headless && a.script.empty()) return "--headless needs --script FILE";
  return std::nullopt;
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
  kh::Platform platform(kh::Settings::defaults(), paths, std::move(*doc), kh::PlatformOptions(kh::ClockKind::Virtual));
  kh::AppShell app(platform);
  for (const std::string& n : app.names()) std::printf("%s\n", n.c_str());
  return 0;
}

volatile std::sig_atomic_t gStopRequested = 0;
void requestStop(int) { gStopRequested = 1; }

// The app's storage when --storage is not given: kahkeshan/ in the user's data folder,
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path defaultStorage() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::filesystem::path(data) / "kahkeshan";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && home[0] ? home : "/tmp") / ".local/share/kahkeshan";
}

// The app in its window, on the real clock, until it ends (also on SIGINT or SIGTERM).
int runWindowed(Args& a) {
  kh::AppPaths paths = a.paths;
  if (!resolveAppDir(paths)) return 1;
  if (paths.storage.empty()) paths.storage = defaultStorage();
  std::error_code ec;
  std::filesystem::create_directories(paths.storage, ec);
  kh::Settings settings = kh::Settings::defaults();
  for (const auto& [k, v] : a.settings)
    if (!settings.set(k, v)) {
      return badUsage("unknown setting or bad value: " + k);
    }
  // The screen document is read on a helper thread while SDL starts its video here: the
  // two longest steps of a start, and neither needs the other.
  std::string docError;
  auto docLoad =
      std::async(std::launch::async, [&paths, &docError] { return kh::Platform::loadDocument(paths, docError); });
  std::string error;
  const bool video = kh::AppWindow::startVideo(error);
  auto doc = docLoad.get();
  if (!video) {
    std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
    return 1;
  }
  if (!doc) {
    std::fprintf(stderr, "%s\n", docError.c_str());
    return 1;
  }
  kh::PlatformOptions platformOptions(kh::ClockKind::Real);
  platformOptions.makeSystem = [](kh::EventLoop& loop, kh::DebugLog& log) {
    return std::make_unique<kh::SdlSystem>(loop, log);
  };
  platformOptions.makeSound = [](const kh::ScreenDocument& document, const kh::AppPaths& appPaths, kh::DebugLog& log) {
    return std::make_unique<kh::SdlSound>(document, appPaths.assets(), log);
  };
  kh::Platform platform(settings, paths, std::move(*doc), std::move(platformOptions));
  platform.log.setEcho(true);
  kh::AppWindow::Options options;
  options.fullscreen = a.fullscreen;
  options.log = &platform.log;
  auto window =
      kh::AppWindow::open(platform.stage, *platform.system, platform.document, paths.assets(), options, error);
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
    if (!window->screenshot(a.windowPicture, why))
      std::fprintf(stderr, "cannot save the window's picture: %s\n", why.c_str());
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
  if (auto bad = parse(argc, argv, args)) return badUsage(*bad);
  if (args.help) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (args.version) {
    std::printf("kahkeshan %s\n", KAHKESHAN_VERSION);
    return 0;
  }
  if (args.names) return printNames(args);
  if (args.headless) {
    kh::ScenarioOptions o;
    o.paths = args.paths;
    if (!resolveAppDir(o.paths)) return 1;
    o.settings = args.settings;
    // Screenshots report art defects to the log of the run they picture.
    kh::ScenarioRunner* running = nullptr;
    o.screenshot = [&running](const kh::Stage& stage, const kh::ScreenDocument& doc,
                              const std::filesystem::path& assets, const std::string& png, std::string& error) {
      kh::Platform* p = running ? running->platform() : nullptr;
      return kh::renderStageToPng(stage, doc, assets, png, error, p ? &p->log : nullptr);
    };
    kh::ScenarioRunner runner(std::move(o));
    running = &runner;
    return runner.runFile(args.script);
  }
  return runWindowed(args);
}
