// Start-up to the main menu: the app binary launched in its window (SDL's dummy video
// driver when there is no display) against the development server, on a storage with the
// start-up packages in place, its debug log read as it comes; the first start is printed,
// the later ones on the same storage are measured. The main menu is
// entered at the third opening of the database of the run (the banner step's, the
// start-up set-up's at position 2, the main menu's); the overhead is that time less the
// intro's 82 frame ticks at the frame rate, which the app waits for on purpose. Also where
// the time goes: launch to the banner step, the banner step (probe and banner download)
// to position 2, and position 2 to the main menu (the intro's ticks and their slack).
//
//   bench_startup [RUNS=5]      (under a display: xvfb-run -a build/bench/bench_startup)
//
// Goal: the overhead at most 60 ms. The last line is a figure for bench/compare.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/settings.h"
#include "support/bench_figures.h"
#include "support/dev_server.h"
#include "support/spawn_args.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using kh::test::median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Launch {
  bool ok = false;
  std::vector<double> opens;  // ms from the launch to each database opening seen
  std::string output;
};

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Launch launch(const kh::test::DevServer& server, const fs::path& storage) {
  Launch r;
  std::vector<std::string> args = {KAHKESHAN_APP_BIN, "--storage", storage.string(), "--appdir", KAHKESHAN_APPDIR};
  for (const char* s : {"content_server", "panel_server", "report_server"}) {
    args.push_back("--set");
    args.push_back(std::string(s) + "=" + server.baseUrl());
  }
  args.push_back("--set");
  args.push_back("ca_file=" + server.caFile());
  std::vector<char*> argv = kh::test::nullEnded(args);
  // Without a display the dummy video driver; sound is always the dummy driver, so a
  // machine without a sound server is not what is measured.
  // The test support's own choice of the dummy video driver (tests/support/sdl_test_env.cpp)
  // is not passed on: on a display, the app opens its window there.
  const bool display = std::getenv("DISPLAY") != nullptr;
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  if (!display) env.emplace_back("SDL_VIDEODRIVER=dummy");
  for (char** e = environ; *e; ++e)
    if (!display || std::string_view(*e) != "SDL_VIDEODRIVER=dummy") env.emplace_back(*e);
  std::vector<char*> envp = kh::test::nullEnded(env);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDERR_FILENO);
  pid_t pid = -1;
  const auto start = Clock::now();
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return r;
  }
  std::string pending;
  char buf[4096];
  const auto deadline = start + std::chrono::seconds(30);
  while (r.opens.size() < 3 && Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    const auto now = Clock::now();
    pending.append(buf, static_cast<std::size_t>(n));
    r.output.append(buf, static_cast<std::size_t>(n));
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
      const std::string line = pending.substr(0, eol);
      if (line.find("DB file Exists") != std::string::npos || line.find("no DB file") != std::string::npos)
        r.opens.push_back(ms(start, now));
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  r.ok = r.opens.size() == 3;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  kh::test::TempDir tmp("kh-bench-startup");
  kh::test::DevServer::Options so;
  so.root = fs::path(KAHKESHAN_APPDIR) / "../sample-content";
  so.reportsFile = (tmp / "reports.sqlite").string();
  so.logFile = (tmp / "server.log").string();
  kh::test::DevServer server(so);
  if (!server.started()) {
    std::fprintf(stderr, "server: %s\n", server.error().c_str());
    return 1;
  }
  const double introMs = 82 * 1000.0 / kh::Settings::defaults().fps;
  std::vector<double> toBanner, banner, intro, total;
  // The first start (the database copied into storage, the banner fetched the first time) is
  // printed; the later starts on the same storage, the usual ones, are measured.
  const fs::path storage = tmp / "storage";
  fs::create_directories(storage / "norvik/zir04/tashvigh");
  fs::create_directories(storage / "norvik/zir04/tizer");
  for (int i = 0; i <= runs; ++i) {
    Launch l = launch(server, storage);
    if (!l.ok) {
      std::fprintf(stderr, "run %d did not reach the main menu; its log:\n%s\n", i, l.output.c_str());
      return 1;
    }
    std::printf("%s: banner step at %.1f ms, position 2 at %.1f ms, main menu at %.1f ms\n",
                i == 0 ? "first start" : ("start " + std::to_string(i)).c_str(), l.opens[0], l.opens[1], l.opens[2]);
    if (i == 0) continue;
    toBanner.push_back(l.opens[0]);
    banner.push_back(l.opens[1] - l.opens[0]);
    intro.push_back(l.opens[2] - l.opens[1]);
    total.push_back(l.opens[2]);
  }
  const double overhead = median(total) - introMs;
  std::printf(
      "%s, %d runs (medians): launch to the banner step %.1f ms; the banner step %.1f ms; position 2 to "
      "the main menu %.1f ms (the intro's ticks %.1f ms)\n",
      std::getenv("DISPLAY") ? "in a window on the display" : "SDL's dummy video driver", runs, median(toBanner),
      median(banner), median(intro), introMs);
  std::printf("to the main menu %.1f ms, overhead beyond the intro %.1f ms (goal <= 60 ms) %s\n", median(total),
              overhead, overhead <= 60 ? "PASS" : "FAIL");
  kh::test::printFigure("start-up to the main menu, less the intro's ticks",
                        kh::test::fixed(overhead, 0) + " ms (of " + kh::test::fixed(median(total), 0) + " ms; " +
                            std::to_string(std::thread::hardware_concurrency()) + " cores)",
                        "-", "-", "<= 60 ms", overhead <= 60);
  return 0;
}
