// The lesson screens' costs, on one core (the process pins itself to the CPU it starts on;
// run it under taskset to choose one), the headless app on the virtual clock with the
// studio's real content and screen document:
//   1. entering the busiest lesson page: its set-up (the page's controls placed, every
//      badge set from the in-memory score slots, every control bound) and its first frame
//      drawn offscreen at the layout size                                    goal <= 3 ms
//   2. an item's tap to the movie's first frame drawn, for the largest sample item movie
//      (the file read whole, the load's completion parsed, the first frame drawn)
//                                                                            goal < 16 ms
//   3. the first entry of a lesson page in a run (its art and texts drawn the first time),
//      from its book screen, set-up to first frame                           goal <= 5 ms
//   4. the first movie of a run: an item's tap to the first frame of its movie, the
//      player's screen and the movie's texts drawn the first time            goal <= 8 ms
// Before a tap the pupil looks at the screen shown, and the renderer's art library decodes
// the art of the screens it leads to meanwhile: each tap starts once the library is idle.
// The first entries are measured with fresh renderers (nothing drawn yet, nothing cached;
// the median of kFreshRuns); the first of the run is printed beside. Pictures the library
// had not decoded when a draw needed them ("late") are counted. A low-end tablet's core is
// about a tenth of this machine's. The last lines are figures for bench/compare.
//
//   bench_lessons [ROUNDS=50]
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "catalogue/item_table.h"
#include "frontend/renderer.h"
#include "platform/archive/zip_install.h"
#include "platform/archive/zip_reader.h"
#include "support/bench_figures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kh::test::median;

const fs::path kAssets = KAHKESHAN_APPDIR "/assets";
const fs::path kContent = fs::path(KAHKESHAN_APPDIR).parent_path() / "sample-content/korvane/zir04";

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The lesson page with the most controls a set-up touches (items and badges).
std::string busiestPage() {
  std::string best;
  std::size_t most = 0;
  for (const kh::Lesson& l : kh::lessons())
    for (const std::string& label : kh::pageLabelsOf(l)) {
      std::size_t n = 0;
      for (const kh::Item* i : kh::itemsOnScreen(label)) n += 1 + !i->badge.empty();
      if (n > most) most = n, best = label;
    }
  return best;
}

// The largest item movie of the sample content: its item, and its lesson's package.
struct Largest {
  const kh::Item* item = nullptr;
  std::uint64_t size = 0;
};

Largest largestItemMovie(const std::string& ext) {
  Largest best;
  for (const kh::Lesson& l : kh::lessons()) {
    kh::ZipError error;
    auto reader =
        kh::ZipReader::open((kContent.parent_path().parent_path() / l.urlPath(ext).substr(1)).string(), error);
    if (!reader) continue;
    for (const auto& e : reader->entries()) {
      const std::string file = fs::path(e.name).filename().string();
      if (e.isDirectory || file.size() <= ext.size() || e.size <= best.size) continue;
      const kh::Item* item = kh::findItem(file.substr(0, file.size() - ext.size()));
      if (item && item->kind != kh::ItemKind::Poem) best = {item, e.size};
    }
  }
  return best;
}

struct App {
  kh::test::TempDir storage{"kh-bench-lessons"};
  std::ostringstream out;
  std::unique_ptr<kh::ScenarioRunner> runner;

  App() {
    fs::create_directories(storage / "norvik/zir04/tizer");
    install("tashvigh.zip", "norvik/zir04");
    kh::ScenarioOptions o;
    o.paths = kh::AppPaths{KAHKESHAN_APPDIR, storage.path()};
    o.settings = {{"content_server", "https://127.0.0.1:9"}, {"panel_server", "https://127.0.0.1:9"}};
    o.out = &out;
    runner = std::make_unique<kh::ScenarioRunner>(o);
    run("start\nsettle\ntick\nsettle\ntick 82\nexpect screen maina\n");
    // Every exercise has a score, so every badge reads a slot.
    const kh::Grade grades[] = {kh::Grade::One, kh::Grade::Two, kh::Grade::Three, kh::Grade::Four};
    int k = 0;
    for (const kh::Item& i : kh::items())
      if (!i.badge.empty()) app().store().writeGrade(i.testId, grades[k++ % 4]);
    app().store().readScore();
  }
  void install(const std::string& zip, const std::string& into) {
    kh::ZipInstallJob job(kContent / zip, storage / into);
    if (!job.run().ok) fail("cannot install " + zip + ": " + job.result().error.reason);
  }
  void run(const std::string& script) {
    if (runner->runText(script) != 0) fail(out.str());
  }
  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
  }
  kh::AppShell& app() { return *runner->app(); }
  kh::Platform& platform() { return *runner->platform(); }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 50;
  constexpr int kFreshRuns = 5;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;

  App a;
  kh::Platform& p = a.platform();
  // Off the main menu as a planet tap leaves it (its carousel goes).
  a.app().leaveMainMenu();
  auto off = std::make_unique<kh::OffscreenRenderer>(p.document, kAssets);
  if (!off->ok()) App::fail("no offscreen renderer");
  std::uint64_t late = 0;  // art decoded late in timed draws
  auto timedDraw = [&] {
    kh::ArtLibrary& art = off->renderer()->art();
    const std::uint64_t before = art.decodedLate();
    auto t = Clock::now();
    off->draw(p.stage);
    const double ms = msSince(t);
    late += art.decodedLate() - before;
    return ms;
  };
  // The screen shown, and the time the pupil looks at it.
  auto show = [&] {
    off->draw(p.stage);
    off->renderer()->art().waitIdle();
  };

  // 1. Entering the busiest page, from its book screen (the way back is not timed).
  const std::string page = busiestPage();
  std::size_t controls = 0;
  for (const kh::Item* i : kh::itemsOnScreen(page)) controls += 1 + !i->badge.empty();
  // A page seen first after another lesson page: the art is drawn already, its texts not.
  struct Split {
    double setup = 0, draw = 0;
    double total() const { return setup + draw; }
  };
  auto enter = [&](const std::string& label) {
    p.timeline.gotoAndStop("PLANET6");
    show();
    Split s;
    auto t = Clock::now();
    p.timeline.gotoAndStop(label);
    s.setup = msSince(t);
    s.draw = timedDraw();
    return s;
  };
  const Split cold = enter("p6_1");
  const Split newPage = enter(page);
  std::vector<double> entries, setups;
  for (int i = 0; i < rounds; ++i) {
    const Split s = enter(page);
    entries.push_back(s.total());
    setups.push_back(s.setup);
  }
  if (a.app().currentLabel() != page) App::fail("the page was not entered");
  std::vector<double> firstEntries;
  for (int i = 0; i < kFreshRuns; ++i) {
    off = std::make_unique<kh::OffscreenRenderer>(p.document, kAssets);
    firstEntries.push_back(enter("p6_1").total());
  }

  // 2. An item's tap to its movie's first frame, for the largest item movie.
  const std::string ext = p.settings.movie_ext;
  const Largest largest = largestItemMovie(ext);
  if (!largest.item) App::fail("no item movie in the sample content");
  const kh::Lesson& lesson = *largest.item->lesson;
  const std::string folder = std::string(kh::kContentRoot) + lesson.packageFolder();
  a.install(lesson.urlPath(ext).substr(kh::kContentUrlPrefix.size()), folder);
  struct TapSplit {
    double tap = 0, load = 0, draw = 0;  // loadmovie (file read, screen change); the load's completion; the frame
    double total() const { return tap + load + draw; }
  };
  auto tap = [&](const kh::Item& item) {
    p.timeline.gotoAndStop(item.screenLabel);
    show();
    kh::Control* tile = p.stage.root().find(item.name);
    if (!tile) App::fail("no tile " + item.name);
    TapSplit s;
    auto t = Clock::now();
    p.stage.clickOn(*tile);
    s.tap = msSince(t);
    t = Clock::now();
    p.loop.drain();
    s.load = msSince(t);
    s.draw = timedDraw();
    kh::MovieLoader* movie = a.app().player().movieLoader();
    if (!movie || !movie->loaded() || movie->currentFrame() != 1)
      App::fail("the movie did not open on its first frame");
    a.app().applyBackRule("loader");
    return s;
  };
  off = std::make_unique<kh::OffscreenRenderer>(p.document, kAssets);
  const TapSplit first = tap(*largest.item);
  // Another movie of the same lesson, the first time: the movies' texts are new to the
  // renderer, what it opened for the first movie is not.
  const kh::Item* other = nullptr;
  for (const kh::Item* i : kh::itemsOfLesson(lesson))
    if (i != largest.item) other = i;
  const TapSplit second = other ? tap(*other) : TapSplit{};
  std::vector<double> taps;
  for (int i = 0; i < rounds; ++i) taps.push_back(tap(*largest.item).total());
  std::vector<double> firstMovies;
  for (int i = 0; i < kFreshRuns; ++i) {
    off = std::make_unique<kh::OffscreenRenderer>(p.document, kAssets);
    firstMovies.push_back(tap(*largest.item).total());
  }

  const std::string core = pinned ? "on 1 core" : "unpinned";
  std::printf("pinned to cpu %d: %s\n", sched_getcpu(), pinned ? "yes" : "no");
  std::printf(
      "1. entering %s (%zu items and badges): median %.3f ms of %d (its set-up %.3f ms)   goal <= 3 ms\n"
      "   the first lesson page of the run (p6_1: art and texts drawn the first time) %.2f ms (set-up %.2f),\n"
      "   %s the first time after it (its texts new) %.2f ms (set-up %.2f)\n",
      page.c_str(), controls, median(entries), rounds, median(setups), cold.total(), cold.setup, page.c_str(),
      newPage.total(), newPage.setup);
  std::printf(
      "2. tap on %s (%.0f KB movie) to its first frame: median %.3f ms of %d   goal < 16 ms\n"
      "   the first movie of the run %.2f ms (tap %.2f, load %.2f, first frame %.2f),\n"
      "   %s the first time after it %.2f ms (first frame %.2f)\n",
      largest.item->name.c_str(), static_cast<double>(largest.size) / 1024, median(taps), rounds, first.total(),
      first.tap, first.load, first.draw, other ? other->name.c_str() : "-", second.total(), second.draw);
  std::printf("3. first entry of p6_1 with a fresh renderer: median %.2f ms of %d   goal <= 5 ms\n",
              median(firstEntries), kFreshRuns);
  std::printf("4. first movie (%s) with a fresh renderer: median %.2f ms of %d   goal <= 8 ms\n",
              largest.item->name.c_str(), median(firstMovies), kFreshRuns);
  std::printf("pictures decoded late in timed draws: %llu\n", static_cast<unsigned long long>(late));
  using kh::test::fixed;
  using kh::test::printFigure;
  printFigure("first entry of a lesson page in a run (set-up to first frame)",
              fixed(median(firstEntries), 2) + " ms " + core, "-", "-", "<= 5 ms", median(firstEntries) <= 5);
  printFigure("first movie of a run (item tap to its first frame)", fixed(median(firstMovies), 2) + " ms " + core, "-",
              "-", "<= 8 ms", median(firstMovies) <= 8);
  printFigure("later entry of the busiest lesson page (" + page + ")", fixed(median(entries), 2) + " ms " + core, "-",
              "-", "<= 3 ms", median(entries) <= 3);
  return 0;
}
