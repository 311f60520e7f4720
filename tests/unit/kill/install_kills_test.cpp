// The app killed (SIGKILL) during a lesson install and during a first start's start-up
// packages, right before or after a chosen step of its disk work and at steps drawn at
// random, then started again on the same storage: the app reaches the main menu with the
// start-up packages ready, no lesson or start-up folder is there with missing or wrong
// files, a lesson that was Present stays Present, nothing of the cut work is left once the
// restart has swept, and new downloads complete.
#include <random>

#include "kill_harness.h"
#include "support/content_check.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;
using Op = FileCall::Op;

// From the main menu to olum's book screen, as a pupil goes.
constexpr const char* kToOlum =
    "swipe left\n"
    "swipe left\n"
    "swipe left\n"
    "swipe left\n"
    "tick 60\n"
    "tap PLANET5\n"
    "expect screen PLANET5\n";
// Every killed run ends with a long real-time wait, so the kill always finds the app alive.
constexpr const char* kWaitForTheKill = "until file norvik/zir04/never-there\n";

const std::string kLessonRun =
    std::string(kStartToMainMenu) + "expect field contentReady true\n" + kToOlum + "tap dl_411\n" + kWaitForTheKill;
// Two taps during one probe: the package comes twice, and its second install replaces the
// lesson the first one placed.
const std::string kTwiceRun =
    std::string(kStartToMainMenu) + kToOlum + "tap dl_411\n" + "tap dl_411\n" + kWaitForTheKill;
const std::string kFirstStartRun = std::string(kStartToMainMenu) + kWaitForTheKill;

// The restart: the main menu with the start-up packages ready, and a new download.
const std::string kRestartAndDownload = std::string(kStartToMainMenu) +
                                        "settle\n"
                                        "expect screen maina\n"
                                        "expect field contentReady true\n" +
                                        kToOlum +
                                        "tap dl_412\n"
                                        "settle\n"
                                        "expect hidden dl_412\n"
                                        "expect hidden prog_412\n"
                                        "expect file norvik/zir04/olum/f2\n";

const std::string olum = "norvik/zir04/olum/";
const std::string root = "norvik/zir04/";

struct Point {
  const char* name;
  CallPoint at;
  const std::string* run = &kLessonRun;
  bool wasPresent = false;  // lesson 411 was Present before the kill: it must stay so
};
void PrintTo(const Point& p, std::ostream* os) { *os << p.name; }

class InstallKill : public KillTest {
 protected:
  void SetUp() override {
    serveSampleContent();
    // Lesson 411 and the start-up package tashvigh with enough entries to be cut between.
    padPackage(served("korvane/zir04/olum/f1.zip"), "f1", 48, 64 * 1024);
    padPackage(served("korvane/zir04/tashvigh.zip"), "tashvigh", 48, 64 * 1024);
  }
  void prepare(const std::string& run) {
    resetStorage();
    if (&run != &kFirstStartRun) markStartupPackagesPresent();
  }

  // After a kill: the restart reaches the main menu and downloads lesson 412; every
  // Present lesson is whole; nothing of the cut work is left. Then lesson 411 is Present
  // and whole, or Missing and a tap brings it whole.
  void restartAndCheck(bool firstStart, bool wasPresent) {
    std::string out;
    ASSERT_EQ(runToEnd(kRestartAndDownload, out), 0) << "restart:\n" << out;
    if (firstStart) {
      for (const char* folder : {"tashvigh", "tizer"})
        EXPECT_EQ(startupPackageProblems(storage(), served(), folder), std::vector<std::string>{}) << folder;
    }
    int present = 0;
    EXPECT_EQ(presentLessonProblems(storage(), served(), &present), std::vector<std::string>{});
    EXPECT_GE(present, 1);
    // While lesson 411 is Missing, its zip, or the part file of its download kept to be
    // resumed, may stay until its package is fetched again; once it is Present, they have
    // gone. Nothing else may stay.
    const bool has411 = fs::exists(contentRoot("olum/f1"));
    std::vector<std::string> left;
    for (auto& f : unfinishedFiles(storage()))
      if (has411 || f.rfind(olum + "f1.zip", 0) != 0) left.push_back(f);
    EXPECT_EQ(left, std::vector<std::string>{});

    EXPECT_TRUE(has411 || !wasPresent) << "lesson 411 was Present before the kill";
    const std::string again = std::string(kStartToMainMenu) + kToOlum +
                              (has411 ? "expect hidden dl_411\n"
                                      : "expect visible dl_411\ntap dl_411\nsettle\nexpect hidden dl_411\n"
                                        "expect hidden prog_411\n");
    ASSERT_EQ(runToEnd(again, out), 0) << "lesson 411 after the restart (" << (has411 ? "Present" : "Missing") << "):\n"
                                       << out;
    EXPECT_TRUE(fs::exists(contentRoot("olum/f1")));
    EXPECT_EQ(presentLessonProblems(storage(), served()), std::vector<std::string>{});
    if (!has411) {
      EXPECT_EQ(unfinishedFiles(storage()), std::vector<std::string>{});
    }
  }
};

class ChosenKill : public InstallKill, public ::testing::WithParamInterface<Point> {};

TEST_P(ChosenKill, RestartKeepsEveryLessonWholeAndDownloadsAgain) {
  const Point& p = GetParam();
  startServer(p.run == &kTwiceRun ? std::vector<std::string>{"--fault", "/=delay:300"} : std::vector<std::string>{});
  prepare(*p.run);
  std::string why;
  bool skipped = false;
  const bool killed = runAndKill(*p.run, p.at, why, skipped);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(killed) << why;
  SCOPED_TRACE(::testing::Message() << "killed " << p.at.describe()
                                    << "; left: " << ::testing::PrintToString(unfinishedFiles(storage())));
  restartAndCheck(p.run == &kFirstStartRun, p.wasPresent);
}

// Point{name, {op, path, new path, n-th, after}}
INSTANTIATE_TEST_SUITE_P(
    Points, ChosenKill,
    ::testing::Values(
        // A lesson install, from the download's part file to the deleted zip.
        Point{"lesson_streaming", {Op::create, olum + "f1.zip*part*", ""}},
        Point{"lesson_downloaded", {Op::rename, olum + "f1.zip*part*", olum + "f1.zip.dl*"}},
        Point{"lesson_zip_in_place", {Op::rename, olum + "f1.zip.dl*", olum + "f1.zip"}},
        Point{"lesson_staging_made", {Op::mkdir, olum + ".staging-*", ""}},
        Point{"lesson_first_entry", {Op::create, olum + ".staging-*/tree/f1/*", ""}},
        Point{"lesson_half_the_entries", {Op::create, olum + ".staging-*/tree/f1/*", "", 26, false}},
        Point{"lesson_before_placing", {Op::rename, olum + ".staging-*/tree/f1", olum + "f1", 1, false}},
        Point{"lesson_placed", {Op::rename, olum + ".staging-*/tree/f1", olum + "f1"}},
        Point{"lesson_staging_half_removed", {Op::remove, olum + ".staging-*/tree", ""}},
        Point{"lesson_before_zip_removed", {Op::remove, olum + "f1.zip", "", 1, false}},
        Point{"lesson_zip_removed", {Op::remove, olum + "f1.zip", ""}},
        // The second install of the same package replaces the Present lesson.
        Point{"replacing_before_aside", {Op::rename, olum + "f1", "*/aside/f1", 1, false}, &kTwiceRun, true},
        Point{"replacing_moved_aside", {Op::rename, olum + "f1", "*/aside/f1"}, &kTwiceRun, true},
        Point{"replacing_placed", {Op::rename, olum + ".staging-*/tree/f1", olum + "f1", 2}, &kTwiceRun, true},
        Point{"replacing_old_half_removed", {Op::remove, olum + ".staging-*/aside/f1/*", ""}, &kTwiceRun, true},
        // A first start: the shipped database copied, then tashvigh, then tizer.
        Point{"first_start_database_copy", {Op::create, "db/mirel.idf.part*", ""}, &kFirstStartRun},
        Point{"startup_streaming", {Op::create, root + "tashvigh.zip*part*", ""}, &kFirstStartRun},
        Point{"startup_zip_in_place", {Op::rename, root + "tashvigh.zip.dl*", root + "tashvigh.zip"}, &kFirstStartRun},
        Point{"startup_half_the_entries",
              {Op::create, root + ".staging-*/tree/tashvigh/*", "", 30, false},
              &kFirstStartRun},
        Point{"startup_before_placing",
              {Op::rename, root + ".staging-*/tree/tashvigh", root + "tashvigh", 1, false},
              &kFirstStartRun},
        Point{"startup_placed", {Op::rename, root + ".staging-*/tree/tashvigh", root + "tashvigh"}, &kFirstStartRun},
        Point{"startup_zip_removed", {Op::remove, root + "tashvigh.zip", ""}, &kFirstStartRun},
        Point{"startup_second_streaming", {Op::create, root + "tizer.zip*part*", ""}, &kFirstStartRun},
        Point{"startup_second_placed", {Op::rename, root + ".staging-*/tree/tizer", root + "tizer"}, &kFirstStartRun}),
    [](const auto& p) { return std::string(p.param.name); });

// Random steps: the calls from the first byte of the download to the end of the install
// are listed in a run without a kill; the kill comes before or after one of them drawn
// from the seed.
struct RandomCase {
  const char* name;
  const std::string* run;
  CallPoint from, to;
  int index;
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class RandomKill : public InstallKill, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomKill, RestartKeepsEveryLessonWholeAndDownloadsAgain) {
  const RandomCase& c = GetParam();
  startServer();
  prepare(*c.run);
  std::string why;
  bool skipped = false;
  auto calls = callsBetween(*c.run, c.from, c.to, why, skipped);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(calls) << why;
  if (std::getenv("KAHKESHAN_KILL_LIST"))
    for (const FileCall& f : *calls) std::printf("  %s %s %s\n", fileCallOpName(f.op), f.path.c_str(), f.path2.c_str());
  std::mt19937_64 rng(killSeed() + static_cast<std::uint64_t>(c.index));
  const std::size_t index = std::uniform_int_distribution<std::size_t>(0, calls->size() - 1)(rng);
  const bool after = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  const FileCall& at = (*calls)[index];
  const std::string where = std::string(after ? "after" : "before") + " call " + std::to_string(index) + " of " +
                            std::to_string(calls->size()) + ": " + fileCallOpName(at.op) + " " + at.path + " " +
                            at.path2;
  std::printf("%s: killed %s\n", c.name, where.c_str());
  prepare(*c.run);
  ASSERT_TRUE(runAndKillAt(*c.run, c.from, index, after, why, skipped)) << why;
  SCOPED_TRACE(::testing::Message() << "seed " << killSeed() << ", killed " << where
                                    << "; left: " << ::testing::PrintToString(unfinishedFiles(storage())));
  restartAndCheck(c.run == &kFirstStartRun, false);
}

const CallPoint kLessonFrom{Op::create, olum + "f1.zip*part*", ""};
const CallPoint kLessonTo{Op::remove, olum + "f1.zip", ""};
const CallPoint kStartupFrom{Op::create, root + "tashvigh.zip*part*", ""};
const CallPoint kStartupTo{Op::rename, root + ".staging-*/tree/tizer", root + "tizer"};

// The banner, fetched again at every start, is renamed into place without a flush of the
// file or its folder; a lesson's download is flushed before it is placed.
TEST_F(InstallKill, TheBannerIsPlacedWithoutFlushesALessonWithThem) {
  startServer();
  prepare(kLessonRun);
  std::string why;
  bool skipped = false;
  auto calls = callsBetween(kLessonRun, CallPoint{Op::create, "banner/*part*", ""}, kLessonTo, why, skipped);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(calls) << why;
  bool bannerPlaced = false, bannerFlushed = false, lessonFlushed = false;
  for (const FileCall& f : *calls) {
    bannerPlaced = bannerPlaced || (f.op == Op::rename && f.path2 == "banner/default.jpg");
    bannerFlushed = bannerFlushed || (f.op == Op::sync && f.path.rfind("banner", 0) == 0);
    lessonFlushed = lessonFlushed || (f.op == Op::sync && f.path.rfind(olum + "f1.zip", 0) == 0);
  }
  EXPECT_TRUE(bannerPlaced);
  EXPECT_FALSE(bannerFlushed);
  EXPECT_TRUE(lessonFlushed);
}

INSTANTIATE_TEST_SUITE_P(Steps, RandomKill,
                         ::testing::Values(RandomCase{"lesson_1", &kLessonRun, kLessonFrom, kLessonTo, 1},
                                           RandomCase{"lesson_2", &kLessonRun, kLessonFrom, kLessonTo, 2},
                                           RandomCase{"lesson_3", &kLessonRun, kLessonFrom, kLessonTo, 3},
                                           RandomCase{"startup_1", &kFirstStartRun, kStartupFrom, kStartupTo, 4},
                                           RandomCase{"startup_2", &kFirstStartRun, kStartupFrom, kStartupTo, 5},
                                           RandomCase{"startup_3", &kFirstStartRun, kStartupFrom, kStartupTo, 6}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kh::test
