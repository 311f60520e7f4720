// The fault soak: the app fetches lesson packages from the development server while the
// server answers a share of the package requests with faults drawn from a seed (cut and
// reset streams, error and odd statuses, stalls, slow links, refusals, delays, garbage). A
// pupil taps every missing row of a book, waits, and taps again after each failure, now and
// then leaving the screen while the downloads run, until every lesson is Present. Then
// every installed file matches what the studio built, the open files are back where they
// were (sockets are counted apart: libcurl keeps a few idle connections), nothing of an
// unfinished download or install is left, and resident memory is printed. Leaks are
// LeakSanitizer's to find: the soak also runs in the sanitizer build.
//
// Its size: KAHKESHAN_SOAK=full takes all 114 packages, KAHKESHAN_SOAK_PACKAGES=N takes N
// spread over the books; the default is a small run. KAHKESHAN_SOAK_SEED repeats a run's
// faults; KAHKESHAN_SOAK_PERCENT sets the share of requests that meet one (default 40).
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "catalogue/catalogue.h"
#include "platform/platform.h"
#include "support/content_check.h"
#include "support/dev_server.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSmallSize = 12;

struct OpenFiles {
  int sockets = 0;
  int others = 0;
};

OpenFiles openFiles() {
  OpenFiles n;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return n;
  const int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
    if (len > 0 && std::string(target, static_cast<std::size_t>(len)).rfind("socket:", 0) == 0) ++n.sockets;
    else ++n.others;
  }
  closedir(d);
  return n;
}

// How many faults of each kind the server's log shows ("random fault cut:123 for ...").
std::string faultsMet(const fs::path& serverLog) {
  std::ifstream in(serverLog, std::ios::binary);
  std::map<std::string, int> kinds;
  std::string line;
  while (std::getline(in, line)) {
    const std::string mark = "random fault ";
    if (line.rfind(mark, 0) != 0) continue;
    const std::string entry = line.substr(mark.size(), line.find(' ', mark.size()) - mark.size());
    const std::string kind = entry.substr(0, entry.find(':'));
    ++kinds[kind == "status" ? entry : kind];
  }
  std::string out;
  for (const auto& [kind, n] : kinds) out += (out.empty() ? "" : ", ") + kind + " " + std::to_string(n);
  return out.empty() ? "none" : out;
}

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// The lessons of this run: all of them, or n spread evenly over the catalogue.
std::vector<const Lesson*> soakLessons() {
  const char* size = std::getenv("KAHKESHAN_SOAK");
  const std::size_t total = lessons().size();
  std::size_t n = size && std::string(size) == "full" ? total : envNumber("KAHKESHAN_SOAK_PACKAGES", kSmallSize);
  n = std::min(std::max<std::size_t>(n, 1), total);
  std::vector<const Lesson*> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(&lessons()[i * total / n]);
  return out;
}

class Pupil {
 public:
  Pupil(ScenarioRunner& runner, const fs::path& storage) : runner_(runner), storage_(storage) {}

  // Runs scenario lines; a failed line fails the test.
  bool run(const std::string& lines) {
    if (runner_.runText(lines) == 0) return true;
    ADD_FAILURE() << "scenario line failed: " << runner_.failure() << "\nin:\n" << lines;
    return false;
  }
  bool shown(const std::string& control) {
    Control* c = runner_.platform()->stage.root().find(control);
    return c && c->shownUnder(&runner_.platform()->stage.root());
  }
  bool present(const Lesson& l) const {
    return fs::exists(storage_ / kContentRoot / l.presencePath(runner_.platform()->settings.movie_ext));
  }
  // From wherever the pupil is to the book's screen, swiping the carousel to its planet.
  bool openBook(const Book& book) {
    if (runner_.app()->currentLabel() != "maina" && !run("key back\nexpect screen maina\n")) return false;
    for (int guard = 0; guard < 16; ++guard) {
      const int index = std::stoi(runner_.app()->field("index").value_or("0"));
      if (index == book.planet - 1) break;
      if (!run(index < book.planet - 1 ? "swipe left\n" : "swipe right\n")) return false;
    }
    return run("tick 60\ntap " + book.screenLabel() + "\nexpect screen " + book.screenLabel() + "\n");
  }
  int taps = 0;

 private:
  ScenarioRunner& runner_;
  fs::path storage_;
};

TEST(FaultSoak, EveryLessonArrivesWholeThroughFaults) {
  const std::uint64_t seed = envNumber("KAHKESHAN_SOAK_SEED", std::random_device{}());
  const std::uint64_t percent = envNumber("KAHKESHAN_SOAK_PERCENT", 40);
  const std::vector<const Lesson*> chosen = soakLessons();
  std::printf(
      "soak: %zu packages, faults on %llu%% of their requests from seed %llu (KAHKESHAN_SOAK_SEED=%llu repeats them)\n",
      chosen.size(), static_cast<unsigned long long>(percent), static_cast<unsigned long long>(seed),
      static_cast<unsigned long long>(seed));
  const auto bound = std::chrono::seconds(60 + 8 * static_cast<long>(chosen.size()));
  const auto start = Clock::now();

  TempDir tmp("kh-soak");
  const fs::path storage = tmp / "storage";
  // The start-up packages are in place: the soak is about the lessons.
  fs::create_directories(storage / kContentRoot / "tashvigh");
  fs::create_directories(storage / kContentRoot / "tizer");
  DevServer::Options so;
  so.root = KAHKESHAN_SAMPLE_CONTENT;
  so.reportsFile = (tmp / "reports.sqlite").string();
  so.logFile = (tmp / "server.log").string();
  so.extraArgs = {"--random-faults", std::to_string(seed) + ":" + std::to_string(percent) + ":/korvane/zir04/"};
  DevServer server(so);
  ASSERT_TRUE(server.started()) << server.error();

  const OpenFiles before = openFiles();
  long rssAtRest = 0;
  OpenFiles atRest;
  {
    std::ostringstream sink;
    ScenarioOptions o;
    o.paths.appDir = KAHKESHAN_APPDIR;
    o.paths.storage = storage;
    for (const char* s : {"content_server", "panel_server", "report_server"})
      o.settings.emplace_back(s, server.baseUrl());
    o.settings.emplace_back("ca_file", server.caFile());
    o.out = &sink;
    o.settleLimitMs = 90000;
    ScenarioRunner runner(o);
    Pupil pupil(runner, storage);
    ASSERT_TRUE(pupil.run("start\nsettle\ntick\nsettle\ntick 82\nsettle\nexpect field contentReady true\n"));
    atRest = openFiles();
    rssAtRest = statusKiB("VmRSS");

    std::map<int, std::vector<const Lesson*>> byPlanet;
    for (const Lesson* l : chosen) byPlanet[l->book->planet].push_back(l);
    int rounds = 0;
    for (const auto& [planet, wanted] : byPlanet) {
      ASSERT_TRUE(pupil.openBook(*findBookByPlanet(planet)));
      for (int round = 1;; ++round, ++rounds) {
        std::vector<const Lesson*> missing;
        for (const Lesson* l : wanted)
          if (!pupil.present(*l)) missing.push_back(l);
        if (missing.empty()) break;
        ASSERT_LE(round, 60) << "book " << planet << ": still " << missing.size() << " missing after 60 rounds";
        ASSERT_LT(Clock::now() - start, bound) << "the soak ran out of time";
        for (const Lesson* l : missing)
          if (pupil.shown(l->downloadButtonName())) {
            ASSERT_TRUE(pupil.run("tap " + l->downloadButtonName() + "\n"));
            ++pupil.taps;
          }
        if (round % 3 == 0) {
          // The pupil leaves while the downloads run and comes back when they are over.
          ASSERT_TRUE(pupil.run("key back\nexpect screen maina\nsettle\n"));
          ASSERT_TRUE(pupil.openBook(*findBookByPlanet(planet)));
        }
        // Waits for the transfers and installs, and for a failure message to go.
        ASSERT_TRUE(pupil.run("settle\nwait 3000\n"));
      }
      for (const Lesson* l : wanted) EXPECT_FALSE(pupil.shown(l->downloadButtonName())) << l->id << " shows its button";
    }
    ASSERT_TRUE(pupil.run("settle\n"));

    const OpenFiles after = openFiles();
    const long rss = statusKiB("VmRSS");
    const int failures =
        static_cast<int>(std::count_if(runner.platform()->log.lines().begin(), runner.platform()->log.lines().end(),
                                       [](const std::string& l) { return l.rfind("An error occured: ", 0) == 0; }));
    std::printf("soak: %zu packages Present after %d taps (%d failed downloads) in %d rounds, %.1f s\n", chosen.size(),
                pupil.taps, failures, rounds, std::chrono::duration<double>(Clock::now() - start).count());
    std::printf("soak: faults met: %s\n", faultsMet(tmp / "server.log").c_str());
    std::printf(
        "soak: resident %.1f MiB at rest before, %.1f MiB after (peak %.1f MiB); open files %d and %d sockets before, "
        "%d and %d after\n",
        static_cast<double>(rssAtRest) / 1024, static_cast<double>(rss) / 1024,
        static_cast<double>(statusKiB("VmHWM")) / 1024, atRest.others, atRest.sockets, after.others, after.sockets);
    EXPECT_EQ(after.others, atRest.others) << "files, folders or pipes left open by the downloads and installs";
    EXPECT_LE(after.sockets, atRest.sockets + 8) << "more sockets than libcurl's idle connections";
  }
  // The app gone, every descriptor it had is closed.
  const OpenFiles end = openFiles();
  EXPECT_EQ(end.others + end.sockets, before.others + before.sockets) << "descriptors outlive the app";

  int present = 0;
  EXPECT_EQ(presentLessonProblems(storage, KAHKESHAN_SAMPLE_CONTENT, &present), std::vector<std::string>{});
  EXPECT_EQ(present, static_cast<int>(chosen.size()));
  EXPECT_EQ(unfinishedFiles(storage), std::vector<std::string>{});
}

}  // namespace
}  // namespace kh::test
