// Grading by time and the reward: the grade table, the attempt row and the badge after the
// 5000 ms return, one grading per opening, a missing or broken reward, a database that
// refuses the row, the return cancelled by whatever ends the opening first, and the
// reward's uniform choice.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "lesson_rig.h"
#include "lessons/grading.h"
#include "store/sqlite_db.h"

namespace kh {
namespace {

using test::LessonRig;

constexpr const char* kOpenExercise = "tap o_f2_i1\nexpect screen loader\nexpect field testid o_f2_i1\n";

std::size_t rowsOf(LessonRig& rig, const std::string& testId) {
  sql::Database db;
  EXPECT_TRUE(db.open(rig.storage / "db/mirel.idf", sql::Database::Mode::ReadOnly));
  sql::Statement st = db.prepare("SELECT count(*) FROM TESTS WHERE TestID = ?1");
  st.bindText(1, testId);
  return st.step() == sql::Statement::Step::Row ? std::stoul(st.columnText(0).value_or("0")) : 0;
}

int stackIndex(Platform& p, const Control* c) {
  const auto& kids = p.stage.root().children();
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i].get() == c) return static_cast<int>(i);
  return -1;
}

TEST(Grading, GradeByTimeAndItsStarPosition) {
  const std::array<double, 8> meeting{99, 10, 10, 20, 20, 30, 30, 99};    // a2 = a3, a4 = a5, a6 = a7
  const std::array<double, 8> gaps{0, 10, 15, 20, 25, 30, 40, 0};         // gaps 10..15, 20..25, 30..40
  const std::array<double, 8> overlapping{0, 20, 10, 30, 15, 40, 35, 0};  // each band reaches into the next
  struct Row {
    const char* what;
    const std::array<double, 8>* bands;
    double t;
    Grade grade;
  } rows[] = {
      {"meeting: t = 0", &meeting, 0, Grade::Four},
      {"meeting: just below a2", &meeting, 9, Grade::Four},
      {"meeting: at a3", &meeting, 10, Grade::Three},
      {"meeting: at a5", &meeting, 20, Grade::Two},
      {"meeting: at a7", &meeting, 30, Grade::One},
      {"meeting: far beyond", &meeting, 5000, Grade::One},
      {"gap after the 4 band", &gaps, 12, Grade::Three},
      {"gap after the 3 band", &gaps, 22, Grade::Two},
      {"gap after the 2 band", &gaps, 35, Grade::One},
      {"gaps: in the 3 band", &gaps, 15, Grade::Three},
      {"overlap: 4 wins over 3", &overlapping, 15, Grade::Four},
      {"overlap: 3 wins over 2", &overlapping, 25, Grade::Three},
      {"overlap: 2 wins over 1", &overlapping, 37, Grade::Two},
      {"overlap: only 1", &overlapping, 40, Grade::One},
      {"the unused numbers count for nothing", &gaps, 0, Grade::Four},
  };
  for (const Row& r : rows) EXPECT_EQ(gradeFor(r.t, *r.bands), r.grade) << r.what;

  const std::map<std::string, int> positions = {{"4", 5}, {"3", 4}, {"2", 3}, {"1", 2},
                                                {"", 1},  {"0", 1}, {"5", 1}, {"4 ", 1}};
  for (const auto& [score, position] : positions)
    EXPECT_EQ(starBadgeFrame(gradeFromText(score)), position) << "'" << score << "'";
}

// The whole road: open the exercise from its lesson page, answer after 12 s (in the gap
// between the "4" and "3" bands: the first grading of the run, so nothing to carry over),
// reward over the exercise, the row written before the reward shows, 5000 ms later back on
// the page with the badge at its new position.
TEST(Grading, ExerciseGradedRewardShownRowWrittenAndBadgeAfterTheReturn) {
  LessonRig rig({.rewards = true, .settings = {{"random_seed", "3"}}});
  ASSERT_EQ(rig.run(std::string(kOpenExercise) + "wait 12000\nexpect field timedone 12\n"), 0) << rig.out.str();

  Player& player = rig.app().player();
  player.movieCallsEvaluate({0, 10, 15, 20, 25, 30, 40, 0});
  // Inside the movie's call: the row is written while the reward is only loading, so no
  // frame of the reward can be drawn before the grade is stored.
  EXPECT_EQ(rowsOf(rig, "o_f2_i1"), 1u);
  EXPECT_TRUE(player.rewardLoader()->loading());
  EXPECT_FALSE(player.clock().running()) << "the clock stops at the movie's call";
  EXPECT_EQ(rig.field("myresult"), "3");
  EXPECT_EQ(rig.field("o_f2_i1v"), "3") << "the slots are read again";
  const auto& lines = rig.platform().log.lines();
  auto timedone = std::find(lines.begin(), lines.end(), "timedone= 12");
  ASSERT_NE(timedone, lines.end());
  ASSERT_NE(timedone + 1, lines.end());
  EXPECT_EQ(*(timedone + 1), "myresult= 3");

  rig.platform().loop.drain();
  ASSERT_TRUE(player.rewardLoader()->loaded());
  const Control* loadert = player.adapter().rewardHolder().get();
  EXPECT_GT(stackIndex(rig.platform(), loadert), stackIndex(rig.platform(), player.adapter().movieHolder().get()));
  EXPECT_GT(stackIndex(rig.platform(), loadert),
            stackIndex(rig.platform(), rig.platform().stage.root().child("panel_mc")));
  EXPECT_GT(stackIndex(rig.platform(), loadert), stackIndex(rig.platform(), rig.platform().stage.root().child("back")));
  // Where the movie stands: the player screen's layout numbers.
  EXPECT_EQ(loadert->x, 20);
  EXPECT_EQ(loadert->y, 0);
  EXPECT_EQ(loadert->scaleX, 1.2);
  EXPECT_EQ(loadert->scaleY, 1.2);

  ASSERT_EQ(rig.run("wait 4999\nexpect screen loader\nwait 1\nexpect screen p5_2\nexpect absent loadert\n"
                    "expect absent loader\nexpect frame o_f2_s1 4\nexpect frame o_f2_s2 1\n"),
            0)
      << rig.out.str();
  EXPECT_EQ(rowsOf(rig, "o_f2_i1"), 1u);
}

// A double tap on the right answer, a second call from the same movie, a call from a movie
// without a test id: logged and ignored. Each new opening is graded again, and the latest
// grade shows even when it is lower.
TEST(Grading, OneGradingPerOpeningAndNoneWithoutATestId) {
  LessonRig rig;
  ASSERT_EQ(rig.run(std::string(kOpenExercise) +
                    "movie evaluate 0 10 10 20 20 30 30 0\n"
                    "movie evaluate 0 10 10 20 20 30 30 0\nwait 3000\nmovie evaluate 0 1 1 2 2 3 3 0\n"),
            0)
      << rig.out.str();
  EXPECT_EQ(rowsOf(rig, "o_f2_i1"), 1u);
  EXPECT_EQ(rig.logCount("evaluate ignored: o_f2_i1 is already graded"), 2u);
  EXPECT_EQ(rig.field("myresult"), "4");

  ASSERT_EQ(rig.run("wait 2000\nexpect screen p5_2\nexpect frame o_f2_s1 5\n"
                    "tap o_f2_a1\nexpect field testid \"\"\nmovie evaluate 0 10 10 20 20 30 30 0\n"
                    "expect absent loadert\nwait 6000\nexpect screen loader\n"),
            0)
      << rig.out.str();
  EXPECT_EQ(rig.logCount("evaluate ignored: the open movie has no test id"), 1u);
  EXPECT_EQ(rowsOf(rig, ""), 0u) << "no row without a test id";

  ASSERT_EQ(rig.run("key back\n" + std::string(kOpenExercise) +
                    "wait 25000\nmovie evaluate 0 10 10 20 20 30 30 0\n"
                    "wait 5000\nexpect screen p5_2\nexpect frame o_f2_s1 3\n"),
            0)
      << rig.out.str();
  EXPECT_EQ(rowsOf(rig, "o_f2_i1"), 2u) << "the second opening is a second attempt";
}

// No reward movie to show: none in app storage, one that holds no movie, one larger than a
// movie may be (refused unread, as the player refuses it), or the rewards only on removable
// storage (the reward is read from app storage alone). The grade is stored, one line says
// why, and the return still comes after 5000 ms.
TEST(Grading, MissingOrBrokenRewardStillStoresTheGradeAndReturns) {
  struct Case {
    const char* what;
    bool rewards;
    bool garbage;
    bool oversized;
    bool removable;
    const char* line;
  } cases[] = {
      {"no reward movies", false, false, false, false, "LOG ERROR: reward movie norvik/zir04/tashvigh/t"},
      {"reward files that hold no movie", false, true, false, false, "LOG ERROR: movie"},
      {"reward files larger than a movie may be", false, false, true, false,
       "LOG ERROR: reward movie norvik/zir04/tashvigh/t"},
      {"rewards on removable storage only", false, false, false, true,
       "LOG ERROR: reward movie norvik/zir04/tashvigh/t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir card("kh-card");
    LessonRig::Options options;
    options.rewards = c.rewards;
    if (c.removable) options.settings.push_back({"removable_roots", card.path().string()});
    LessonRig rig(options);
    if (c.garbage || c.oversized) {
      std::filesystem::create_directories(rig.storage / "norvik/zir04/tashvigh");
      for (int n = 1; n <= Grading::kRewardMovies; ++n) {
        const auto file = rig.storage / ("norvik/zir04/tashvigh/t" + std::to_string(n) + ".kmv");
        std::ofstream(file) << "not a movie";
        // A sparse file: its size alone is past the cap.
        if (c.oversized) std::filesystem::resize_file(file, movie_limits::kMaxFileBytes + 1);
      }
    }
    if (c.removable) {
      ZipInstallJob job(test::kSampleContent / "tashvigh.zip",
                        card.path() / "Android/data" / rig.platform().settings.package_id / "files/norvik/zir04");
      ASSERT_TRUE(job.run().ok);
    }
    ASSERT_EQ(rig.run(kOpenExercise), 0) << rig.out.str();
    // Lines about movies only: the unreachable servers of the rig have their own.
    auto movieErrors = [&rig] {
      std::size_t n = 0;
      for (const auto& l : rig.platform().log.lines())
        n += l.find("LOG ERROR") != std::string::npos && l.find("movie") != std::string::npos;
      return n;
    };
    const std::size_t errorsBefore = movieErrors();
    ASSERT_EQ(rig.run("movie evaluate 0 10 10 20 20 30 30 0\nexpect absent loadert\nexpect visible loader\n"
                      "wait 4999\nexpect screen loader\nwait 1\nexpect screen p5_2\nexpect frame o_f2_s1 5\n"),
              0)
        << rig.out.str();
    EXPECT_EQ(movieErrors() - errorsBefore, 1u);
    EXPECT_EQ(rig.logCount(c.line), 1u);
    EXPECT_EQ(rowsOf(rig, "o_f2_i1"), 1u);
  }
}

// A database that refuses the row (here a trigger fails every insert, as a full or
// read-only file does): the store's line with SQLite's message, the reward and the return
// all the same, and the slot keeps what it had.
TEST(Grading, FailedWriteStillShowsTheRewardAndReturns) {
  LessonRig rig;
  {
    sql::Database db;
    ASSERT_TRUE(db.open(rig.storage / "db/mirel.idf", sql::Database::Mode::ReadWrite));
    ASSERT_TRUE(db.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON TESTS BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"));
  }
  ASSERT_EQ(rig.run(std::string(kOpenExercise) + "movie evaluate 0 10 10 20 20 30 30 0\n"), 0) << rig.out.str();
  EXPECT_EQ(rig.logCount("An error occured while executing the statement. SQLite: database or disk is full"), 1u);
  EXPECT_TRUE(rig.app().player().rewardLoader()->loaded());
  ASSERT_EQ(rig.run("expect visible loadert\nwait 5000\nexpect screen p5_2\nexpect frame o_f2_s1 1\n"
                    "expect field o_f2_i1v \"\"\n"),
            0)
      << rig.out.str();
  EXPECT_EQ(rowsOf(rig, "o_f2_i1"), 0u);
}

// The pupil leaves the reward early (the reward covers the panel, so the OS back key or the
// movie's home call) and opens another movie: the first reward's return must not close it
// nor take the back control away. Either teardown cancels the return.
TEST(Grading, AnyEndOfTheOpeningCancelsTheReturn) {
  struct Way {
    const char* leave;
    const char* reopen;
    const char* after;  // what holds once the old return's time has passed
  } ways[] = {
      {"key back", "tap o_f2_i2\n", "expect screen loader\nexpect field testid o_f2_i2\nexpect visible back\n"},
      {"movie home", "", "expect screen maina\n"},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.leave);
    LessonRig rig;
    ASSERT_EQ(rig.run(std::string(kOpenExercise) + "movie evaluate 0 10 10 20 20 30 30 0\nwait 2000\n"), 0)
        << rig.out.str();
    ASSERT_EQ(rig.run(std::string(w.leave) + "\n" + w.reopen + "wait 4000\n" + w.after), 0) << rig.out.str();
    EXPECT_FALSE(rig.app().grading().returnPending());
    if (*w.reopen) {
      EXPECT_TRUE(rig.app().player().movieLoader()->loaded()) << "the later movie still plays";
    }
  }
}

TEST(Grading, RewardChoiceIsUniformAndTheSeedFixesIt) {
  auto draws = [](const char* seed, int n) {
    LessonRig rig({.rewards = true, .settings = {{"random_seed", seed}}});
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(rig.app().grading().chooseReward());
    return out;
  };
  const auto many = draws("11", 19000);
  std::map<int, int> counts;
  for (int n : many) ++counts[n];
  ASSERT_EQ(counts.size(), 19u);
  EXPECT_EQ(counts.begin()->first, 1);
  EXPECT_EQ(counts.rbegin()->first, 19);
  for (const auto& [n, count] : counts) EXPECT_NEAR(count, 1000, 150) << "t" << n;
  EXPECT_EQ(draws("11", 50), std::vector<int>(many.begin(), many.begin() + 50)) << "the same seed, the same rewards";
  EXPECT_NE(draws("12", 50), std::vector<int>(many.begin(), many.begin() + 50));
}

}  // namespace
}  // namespace kh
