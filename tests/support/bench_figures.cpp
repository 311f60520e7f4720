/*
 * Runs a tool to its end while measuring it, and turns measurements into the text of a figure
 * line. A ToolRun keeps ok false when the start, the wait or the tool itself fails, so callers
 * look at ok before the numbers.
 */
#include "support/bench_figures.h"
#include "support/spawn_args.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace kh::test {

ToolRun runTool(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv = kh::test::nullEnded(copy);
  ToolRun r;
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  // The list counts its ending null, so fewer than two entries means there is no program to run.
  if (argv.size() < 2 || posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return r;
  int status = 0;
  rusage usage{};
  // wait4 reaps the tool and reports the usage of this one child, not of all children so far.
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKiB = usage.ru_maxrss;
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

void printFigure(const std::string& name, const std::string& ours, const std::string& tool, const std::string& ratio,
                 const std::string& goal, bool pass) {
  std::printf("figure: %s | %s | %s | %s | %s | %s\n", name.c_str(), ours.c_str(), tool.c_str(), ratio.c_str(),
              goal.c_str(), pass ? "PASS" : "FAIL");
  std::fflush(stdout);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // With four values the index is 2, the third smallest.
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

}  // namespace kh::test
