// What the windowed app costs while a movie plays: the app in its window in this process,
// run as the app binary runs it (the real clock, the frame loop of frontend/main.cpp:
// input, the frame tick, the window's draw), on the main menu with the start-up packages
// of the sample content in place; then a reward movie opened in the player as an item tap
// opens a movie, and the process's processor time and resident memory taken while it
// plays. The main menu at rest is measured the same way first, beside it.
//
//   bench_playing [SECONDS=4]      (under a display: xvfb-run -a build/bench/bench_playing)
//
// Goal: a movie playing under 15% of a core. The last lines are figures for bench/compare.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app_shell.h"
#include "frontend/sdl_sound.h"
#include "frontend/sdl_system.h"
#include "frontend/window.h"
#include "lessons/player.h"
#include "platform/platform.h"
#include "support/bench_figures.h"
#include "support/content_check.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Share {
  double percent = 0;  // of one core
  long rssKiB = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 4;
  kh::test::TempDir tmp("kh-bench-playing");
  const fs::path storage = tmp / "storage";
  std::string why;
  for (const char* pkg : {"tashvigh.zip", "tizer.zip"})
    if (!kh::test::unzipReference(fs::path(KAHKESHAN_APPDIR) / "../sample-content/korvane/zir04" / pkg,
                                  storage / "norvik/zir04", why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
  kh::AppPaths paths{KAHKESHAN_APPDIR, storage};
  std::string error;
  auto doc = kh::Platform::loadDocument(paths, error);
  if (!doc) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  kh::Settings settings = kh::Settings::defaults();
  // No server: the probe finds nothing at once and the start goes on without it.
  settings.content_server = settings.panel_server = settings.report_server = "https://127.0.0.1:9";
  kh::PlatformOptions options(kh::ClockKind::Real);
  options.makeSystem = [](kh::EventLoop& loop, kh::DebugLog& log) {
    return std::make_unique<kh::SdlSystem>(loop, log);
  };
  options.makeSound = [](const kh::ScreenDocument& document, const kh::AppPaths& appPaths, kh::DebugLog& log) {
    return std::make_unique<kh::SdlSound>(document, appPaths.assets(), log);
  };
  kh::Platform platform(settings, paths, std::move(*doc), std::move(options));
  auto window = kh::AppWindow::open(platform.stage, *platform.system, platform.document, paths.assets(), {}, error);
  if (!window) {
    std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
    return 1;
  }
  kh::AppShell app(platform);
  platform.loop.setFrameHandler([&] {
    if (!window->pollInput()) platform.system->exitApp();
    if (platform.system->exited()) return;
    app.frameTick();
    window->drawFrame();
  });

  // One run of the loop through the phases, stepped by a timer every 100 ms: to the main
  // menu with the start-up packages ready, a settling pause, the menu at rest, the movie's
  // opening, the movie playing. Each measured phase takes the process's processor time
  // over its wall time, and the most resident memory seen.
  enum class Phase { starting, settling, resting, opening, playing, done };
  Phase phase = Phase::starting;
  auto phaseStart = Clock::now();
  double cpuStart = 0;
  long maxRss = 0;
  Share rest, playing;
  bool failed = false;
  auto next = [&](Phase p) {
    phase = p;
    phaseStart = Clock::now();
    cpuStart = cpuSeconds();
    maxRss = 0;
  };
  auto share = [&] {
    const double wall = std::chrono::duration<double>(Clock::now() - phaseStart).count();
    return Share{100 * (cpuSeconds() - cpuStart) / wall, maxRss};
  };
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - phaseStart).count(); };
  auto timer = platform.loop.makeTimer(100, [&] {
    maxRss = std::max(maxRss, kh::test::statusKiB("VmRSS"));
    switch (phase) {
      case Phase::starting:
        if (app.currentLabel() == "maina" && app.field("contentReady") == std::optional<std::string>("true"))
          next(Phase::settling);
        else if (elapsed() > 30) failed = true, platform.loop.quit();
        break;
      case Phase::settling:
        if (elapsed() >= 2) next(Phase::resting);
        break;
      case Phase::resting:
        if (elapsed() >= seconds) {
          rest = share();
          app.player().openMovie("norvik/zir04/tashvigh/t1" + settings.movie_ext, "", true);
          next(Phase::opening);
        }
        break;
      case Phase::opening:
        if (elapsed() >= 0.3) next(Phase::playing);
        break;
      case Phase::playing:
        if (elapsed() >= seconds) {
          playing = share();
          next(Phase::done);
          platform.loop.quit();
        }
        break;
      case Phase::done:
        break;
    }
  });
  timer->start();
  app.start();
  platform.loop.run();
  if (failed) {
    std::fprintf(stderr, "the app did not reach the main menu with its start-up packages (at %s)\n",
                 app.currentLabel().c_str());
    return 1;
  }
  const bool stillPlaying = app.player().movieLoader() && app.player().movieLoader()->loaded();
  std::printf("the main menu at rest: %.2f%% of a core, resident %.1f MiB\n", rest.percent,
              static_cast<double>(rest.rssKiB) / 1024);
  std::printf("a movie playing (tashvigh/t1, %.0f s): %.2f%% of a core, resident %.1f MiB%s\n", seconds,
              playing.percent, static_cast<double>(playing.rssKiB) / 1024, stillPlaying ? "" : " (it ended early)");
  using kh::test::fixed;
  const std::string cores = " (" + std::to_string(std::thread::hardware_concurrency()) + " cores)";
  kh::test::printFigure("windowed app while a movie plays",
                        fixed(playing.percent, 1) + "% of a core, " +
                            fixed(static_cast<double>(playing.rssKiB) / 1024, 0) + " MiB resident" + cores,
                        "-", "-", "< 15% of a core", playing.percent < 15);
  return 0;
}
