// A score write killed (SIGKILL) at each step of the database's commit and at steps drawn at
// random: a child process stores grades one after the other through ScoreStore::WriteScore,
// and says "shown" after each write that returned stored, the moment the reward appears;
// the tracer kills it right before or after a chosen call on the database's files. Then
// every grade said shown is still in TESTS, in order, with at most the one write that was
// cut also there; the file passes SQLite's integrity check; and the app starts on it, reaches
// the main menu and reads the latest grade into its slot.
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "kill_harness.h"
#include "platform/base/debug_log.h"
#include "store/score_store.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;
using Op = FileCall::Op;
using Verdict = FileCallTracer::Verdict;

constexpr int kWrites = 6;
const char* const kScores[kWrites] = {"4", "2", "3", "1", "4", "3"};

// When this binary is started as the child, it does only this, before any test: the store
// on the given storage, the grades written in turn, a line after each one stored, then
// "done" (no call on the files follows, so a kill point is always met before it).
const bool kRunAsScoreWriter = [] {
  const char* storage = std::getenv("KH_SCORE_STORAGE");
  if (!storage) return false;
  DebugLog log;
  auto* store = new ScoreStore(log, KAHKESHAN_APPDIR, storage);  // never destroyed: the kill ends it
  store->fetchBanner();
  for (int i = 0; i < kWrites; ++i) {
    if (!store->WriteScore("o_f1_i1", kScores[i])) {
      std::printf("not stored %d\n", i);
      std::fflush(stdout);
      continue;
    }
    store->readScore();
    std::printf("shown %d %s\n", i, kScores[i]);
    std::fflush(stdout);
  }
  std::printf("done\n");
  std::fflush(stdout);
  std::_Exit(0);
}();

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
  sqlite3_prepare_v2(h, "SELECT Score FROM TESTS WHERE TestID = 'o_f1_i1' ORDER BY rowid", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

class ScoreKill : public KillTest {
 protected:
  void SetUp() override {
    serveSampleContent();
    startServer();
    fs::create_directories(storage("norvik/zir04/tashvigh"));
    fs::create_directories(storage("norvik/zir04/tizer"));
  }

  // Runs the writer under the tracer with this verdict; the grades it said shown.
  bool runWriter(const std::function<Verdict(const FileCall&)>& decide, std::vector<std::string>& shown,
                 std::string& why, bool& skipped, std::vector<FileCall>* calls = nullptr) {
    FileCallTracer::Options o;
    o.argv = {fs::read_symlink("/proc/self/exe").string()};
    o.extraEnv = {"KH_SCORE_STORAGE=" + storage().string(), "ASAN_OPTIONS=detect_leaks=0"};
    o.root = storage();
    o.outputFile = tmp / "writer.out";
    o.withWrites = true;  // the kills may also fall between the pages SQLite writes
    FileCallTracer tracer(o);
    FileCallTracer::Outcome out;
    if (!tracer.run(decide, std::chrono::seconds(60), out)) {
      skipped = tracer.unsupported();
      why = tracer.why();
      return false;
    }
    if (calls) *calls = out.calls;
    std::ifstream in(o.outputFile);
    std::string line;
    bool done = false;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string word, index, score;
      words >> word >> index >> score;
      if (word == "shown") shown.push_back(score);
      if (word == "done") done = true;
      if (word == "not") why += line + "\n";
    }
    if (calls) return done || out.killed;  // a run that only lists the calls ends by itself
    if (!out.killed) why += "the writer was not killed: it never met its kill point (exit " +
                            std::to_string(out.exitCode) + ")";
    return out.killed;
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
    // The app starts on the file, reaches the main menu and reads the latest grade.
    std::string script = std::string(kStartToMainMenu) + "expect screen maina\n";
    if (!stored.empty()) script += "expect field o_f1_i1v " + stored.back() + "\n";
    std::string out;
    EXPECT_EQ(runToEnd(script, out), 0) << out;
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
  int seen = 0;
  std::vector<std::string> shown;
  std::string why;
  bool skipped = false;
  const bool killed = runWriter(
      [&](const FileCall& c) {
        if (!s.at.matches(c) || ++seen != s.at.nth) return Verdict::go;
        return s.at.after ? Verdict::killAfter : Verdict::killBefore;
      },
      shown, why, skipped);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(killed && why.empty()) << why;
  SCOPED_TRACE(::testing::Message() << "killed " << s.at.describe() << " with " << shown.size() << " grades shown");
  checkAfterKill(shown);
}

// The third write's commit, step by step (the first two are stored and shown by then). Each
// commit makes the journal, flushes it, flushes the folder that holds it, flushes the
// journal's header, writes three pages of the database and flushes it, deletes the journal
// and flushes the folder (synchronous=EXTRA); before the first write, the first start
// copies the shipped file.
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

// Random steps among every call on the database's files while the grades are written.
class RandomScoreKill : public ScoreKill, public ::testing::WithParamInterface<int> {};

TEST_P(RandomScoreKill, EveryShownGradeIsStillStored) {
  std::vector<FileCall> calls;
  std::vector<std::string> shown;
  std::string why;
  bool skipped = false;
  // A run without a kill lists the calls.
  bool listed = runWriter([](const FileCall&) { return Verdict::go; }, shown, why, skipped, &calls);
  if (skipped) GTEST_SKIP() << why;
  ASSERT_TRUE(listed && !calls.empty()) << why;
  if (std::getenv("KAHKESHAN_KILL_LIST"))
    for (const FileCall& c : calls) std::printf("  %s %s %s\n", fileCallOpName(c.op), c.path.c_str(), c.path2.c_str());
  std::mt19937_64 rng(killSeed() + 100 + static_cast<std::uint64_t>(GetParam()));
  const std::size_t index = std::uniform_int_distribution<std::size_t>(0, calls.size() - 1)(rng);
  const bool after = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  const FileCall at = calls[index];
  std::printf("score write: killed %s call %zu of %zu: %s %s\n", after ? "after" : "before", index, calls.size(),
              fileCallOpName(at.op), at.path.c_str());
  resetStorage();
  fs::create_directories(storage("norvik/zir04/tashvigh"));
  fs::create_directories(storage("norvik/zir04/tizer"));
  shown.clear();
  why.clear();
  std::size_t n = 0;
  const bool killed = runWriter(
      [&](const FileCall&) { return n++ != index ? Verdict::go : after ? Verdict::killAfter : Verdict::killBefore; },
      shown, why, skipped);
  ASSERT_TRUE(killed) << why;
  SCOPED_TRACE(::testing::Message() << "seed " << killSeed() << ", killed " << (after ? "after" : "before") << " call "
                                    << index << ": " << fileCallOpName(at.op) << " " << at.path);
  checkAfterKill(shown);
}

INSTANTIATE_TEST_SUITE_P(Steps, RandomScoreKill, ::testing::Values(1, 2, 3, 4));

}  // namespace
}  // namespace kh::test
