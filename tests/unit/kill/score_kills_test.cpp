// The app killed (SIGKILL) while it stores grades: a first start grades one exercise six
// times (the movie opened as an item tap opens it, the movie's evaluate, the reward shown,
// the write, the re-read, the return), and after each reward is seen the scenario prints the
// state. The tracer kills the app right before or after a chosen step of the database's
// commit, of the first start's copy of the shipped file, or at a step drawn at random among
// the calls on the database's files, writes included. Then every grade whose reward was
// shown is still in TESTS, in order, with at most the one being written when the kill came;
// the file passes SQLite's integrity check; and the app starts on it, reaches the main menu
// and reads the latest grade into the exercise's slot.
#include <sqlite3.h>

#include <cstdlib>
#include <random>
#include <regex>

#include "kill_harness.h"
#include "support/content_check.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;
using Op = FileCall::Op;
using Verdict = FileCallTracer::Verdict;

// The exercise's bands (evaluate's second to seventh numbers): below 2 s "4", from 2 s "3",
// from 4 s "2", from 6 s "1"; each grade comes from the seconds waited before evaluate.
struct Attempt {
  int waitMs;
  const char* grade;
};
const Attempt kAttempts[] = {{1000, "4"}, {5000, "2"}, {3000, "3"}, {7000, "1"}, {1000, "4"}, {3000, "3"}};

std::string gradingRun() {
  std::string s = std::string(kStartToMainMenu) + "settle\nexpect screen maina\n";
  for (const Attempt& a : kAttempts) {
    s += "movie open norvik/zir04/olum/f2/o_f2_i1 o_f2_i1 noseekbar\n";
    s += "wait " + std::to_string(a.waitMs) + "\n";
    s += "movie evaluate 0 2 2 4 4 6 6 0\n";
    // The reward is on the screen from the next frame: the pupil has seen this grade.
    s += "tick\nexpect visible loadert\ndump\nwait 5000\n";
  }
  // Waits for the kill (the scenario never ends by itself before it).
  return s + "until file norvik/zir04/never-there\n";
}

// The grades the scenario's dumps show, one per reward seen ("myresult": "4").
std::vector<std::string> shownGrades(const std::string& output) {
  static const std::regex dumped("\"myresult\": \"([^\"]*)\"");
  std::vector<std::string> out;
  for (std::sregex_iterator it(output.begin(), output.end(), dumped), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The scores of TESTS in row order, and SQLite's integrity check of the file.
std::vector<std::string> storedScores(const fs::path& db, std::string& integrity) {
  std::vector<std::string> out;
  sqlite3* h = nullptr;
  // Read-write, so a journal the kill left is rolled back as the app's next open does.
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    integrity = "cannot open";
    sqlite3_close(h);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr);
  if (st && sqlite3_step(st) == SQLITE_ROW) integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_prepare_v2(h, "SELECT Score FROM TESTS WHERE TestID = 'o_f2_i1' ORDER BY rowid", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

class ScoreKill : public KillTest {
 protected:
  void SetUp() override {
    serveSampleContent();
    startServer();
  }
  // A first start whose start-up packages and lesson 412 are on the device already.
  void prepare() {
    resetStorage();
    std::string why;
    for (const char* pkg : {"korvane/zir04/tashvigh.zip", "korvane/zir04/tizer.zip"})
      ASSERT_TRUE(unzipReference(served(pkg), contentRoot(), why)) << why;
    ASSERT_TRUE(unzipReference(served("korvane/zir04/olum/f2.zip"), contentRoot("olum"), why)) << why;
  }
  bool runAndKillWhere(const std::function<Verdict(const FileCall&)>& decide, std::vector<std::string>& shown,
                       std::string& why, bool& skipped) {
    FileCallTracer::Outcome out;
    const bool killed = traced(gradingRun(), decide, out, why, skipped, /*withWrites=*/true);
    shown = shownGrades(lastTracedOutput());
    return killed;
  }

  // Every grade shown is stored, in order; at most the write that was cut is there too.
  void checkAfterKill(const std::vector<std::string>& shown) {
    std::string integrity = "ok";
    std::vector<std::string> stored;
    // Killed before the working copy was in place: nothing was stored, and the restart
    // copies the shipped file.
    if (fs::exists(storage("db/mirel.idf"))) stored = storedScores(storage("db/mirel.idf"), integrity);
    EXPECT_EQ(integrity, "ok");
    ASSERT_GE(stored.size(), shown.size()) << "a grade whose reward was shown is gone";
    EXPECT_LE(stored.size(), shown.size() + 1);
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + static_cast<long>(shown.size())), shown);
    std::string script = std::string(kStartToMainMenu) + "expect screen maina\n";
    if (!stored.empty()) script += "expect field o_f2_i1v " + stored.back() + "\n";
    std::string out;
    EXPECT_EQ(runToEnd(script, out), 0) << "restart:\n" << out;
  }
};

struct Step {
  const char* name;
  CallPoint at;
};
void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class ChosenScoreKill : public ScoreKill, public ::testing::WithParamInterface<Step> {};

TEST_P(ChosenScoreKill, EveryShownGradeIsStillStored) {
  const Step& s = GetParam();
  prepare();
  int seen = 0;
  std::vector<std::string> shown;
  std::string why;
  bool skipped = false;
  const bool killed = runAndKillWhere(
      [&](const FileCall& c) {
        if (!s.at.matches(c) || ++seen != s.at.nth) return Verdict::go;
        return s.at.after ? Verdict::killAfter : Verdict::killBefore;
      },
      shown, why, skipped);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(killed) << why;
  SCOPED_TRACE(::testing::Message() << "killed " << s.at.describe() << " with " << shown.size() << " grades shown");
  checkAfterKill(shown);
}

// The third grade's commit, step by step (two grades are stored and shown by then). Each
// commit makes the journal, writes and flushes it, flushes the folder that holds it,
// flushes the journal's header, writes three pages of the database and flushes it, deletes
// the journal and flushes the folder (synchronous=EXTRA); before the first grade, the first
// start copies the shipped file.
INSTANTIATE_TEST_SUITE_P(
    Commit, ChosenScoreKill,
    ::testing::Values(Step{"journal_made", {Op::create, "db/mirel.idf-journal", "", 3, true}},
                      Step{"before_journal_flushed", {Op::sync, "db/mirel.idf-journal", "", 5, false}},
                      Step{"journal_header_flushed", {Op::sync, "db/mirel.idf-journal", "", 6, true}},
                      Step{"between_database_pages", {Op::write, "db/mirel.idf", "", 8, true}},
                      Step{"before_database_flushed", {Op::sync, "db/mirel.idf", "", 3, false}},
                      Step{"database_flushed", {Op::sync, "db/mirel.idf", "", 3, true}},
                      Step{"before_journal_deleted", {Op::remove, "db/mirel.idf-journal", "", 3, false}},
                      Step{"journal_deleted", {Op::remove, "db/mirel.idf-journal", "", 3, true}},
                      Step{"folder_flushed", {Op::sync, "db", "", 7, true}},
                      Step{"first_copy_made", {Op::create, "db/mirel.idf.part*", "", 1, true}},
                      Step{"first_copy_placed", {Op::rename, "db/mirel.idf.part*", "db/mirel.idf", 1, true}}),
    [](const auto& p) { return std::string(p.param.name); });

// Random steps among every call on the database's files from the first start's copy to the
// last grade's commit, listed in a run without a kill.
class RandomScoreKill : public ScoreKill, public ::testing::WithParamInterface<int> {};

TEST_P(RandomScoreKill, EveryShownGradeIsStillStored) {
  prepare();
  const CallPoint from{Op::create, "db/mirel.idf.part*", ""};
  const CallPoint last{Op::sync, "db", "", 13, true};  // the folder's flush after the sixth commit
  std::vector<FileCall> calls;
  bool started = false;
  int lastSeen = 0;
  std::string why;
  bool skipped = false;
  FileCallTracer::Outcome listing;
  const bool listed = traced(
      gradingRun(),
      [&](const FileCall& c) {
        if (c.path.rfind("db", 0) != 0) return Verdict::go;
        started = started || from.matches(c);
        if (started) calls.push_back(c);
        return last.matches(c) && ++lastSeen == last.nth ? Verdict::killAfter : Verdict::go;
      },
      listing, why, skipped, /*withWrites=*/true);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(listed && !calls.empty()) << why;
  if (std::getenv("KAHKESHAN_KILL_LIST"))
    for (const FileCall& c : calls) std::printf("  %s %s %s\n", fileCallOpName(c.op), c.path.c_str(), c.path2.c_str());
  std::mt19937_64 rng(killSeed() + 100 + static_cast<std::uint64_t>(GetParam()));
  const std::size_t index = std::uniform_int_distribution<std::size_t>(0, calls.size() - 1)(rng);
  const bool after = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  const FileCall at = calls[index];
  const std::string where = std::string(after ? "after" : "before") + " call " + std::to_string(index) + " of " +
                            std::to_string(calls.size()) + ": " + fileCallOpName(at.op) + " " + at.path;
  std::printf("score write: killed %s\n", where.c_str());
  prepare();
  started = false;
  std::size_t n = 0;
  std::vector<std::string> shown;
  ASSERT_TRUE(runAndKillWhere(
      [&](const FileCall& c) {
        if (c.path.rfind("db", 0) != 0) return Verdict::go;
        started = started || from.matches(c);
        if (!started || n++ != index) return Verdict::go;
        return after ? Verdict::killAfter : Verdict::killBefore;
      },
      shown, why, skipped))
      << why;
  SCOPED_TRACE(::testing::Message() << "seed " << killSeed() << ", killed " << where << " with " << shown.size()
                                    << " grades shown");
  checkAfterKill(shown);
}

INSTANTIATE_TEST_SUITE_P(Steps, RandomScoreKill, ::testing::Values(1, 2, 3, 4),
                         [](const auto& p) { return "drawn_" + std::to_string(p.param); });

}  // namespace
}  // namespace kh::test
