// readScore over a working copy with 10,000 and 1,000,000 TESTS rows spread over 500 test
// ids: the app's statement through ScoreStore, beside other ways of asking for the latest
// row of every test id on the same file. Goal: 10^6 rows re-read in under 120 ms, and a
// cost that grows no faster than the row count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/base/debug_log.h"
#include "store/score_queries.h"
#include "store/score_store.h"
#include "store/sqlite_db.h"

namespace {

constexpr int kTestIds = 500;

struct Fixture {
  std::filesystem::path storage;  // holds db/mirel.idf
};

// Removed at exit; kept on the heap so it is still alive when the exit handler runs.
const std::filesystem::path& benchRoot() {
  static const std::filesystem::path* root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kh-bench-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    auto* p = new std::filesystem::path(made ? made : pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(benchRoot(), ec);
    });
    return p;
  }();
  return *root;
}

// A working copy of the shipped file filled with `rows` attempts, made once per size.
const Fixture& fixtureFor(long rows) {
  static std::map<long, Fixture> made;
  auto it = made.find(rows);
  if (it != made.end()) return it->second;

  Fixture f{benchRoot() / ("rows-" + std::to_string(rows))};
  std::filesystem::create_directories(f.storage / "db");
  const auto db = f.storage / kh::ScoreStore::kDatabasePath;
  std::filesystem::copy_file(std::filesystem::path(KAHKESHAN_APPDIR) / "db/mirel.idf", db);

  kh::sql::Database conn;
  if (!conn.open(db, kh::sql::Database::Mode::ReadWrite) || !conn.exec("BEGIN")) std::abort();
  kh::sql::Statement insert = conn.prepare(kh::kInsertAttemptSql);
  static const char* kScores[] = {"1", "2", "3", "4"};
  for (long i = 0; i < rows; ++i) {
    // Interleave the test ids so every group's rows are spread over the whole table.
    const long id = (i * 7919) % kTestIds;
    insert.reset();
    insert.bindText(1, "t_f" + std::to_string(id / 10) + "_i" + std::to_string(id % 10));
    insert.bindText(2, "null");
    insert.bindText(3, kScores[(i / 3) % 4]);
    insert.bindText(4, "Thu Dec 31 04:18:31 GMT+0000 2026");
    if (insert.step() != kh::sql::Statement::Step::Done) std::abort();
  }
  insert = kh::sql::Statement();
  if (!conn.exec("COMMIT")) std::abort();
  return made.emplace(rows, std::move(f)).first->second;
}

void BM_readScore(benchmark::State& state) {
  const Fixture& f = fixtureFor(state.range(0));
  kh::DebugLog log;
  kh::ScoreStore store(log, KAHKESHAN_APPDIR, f.storage);
  store.initdb();
  if (store.slots().size() != kTestIds) state.SkipWithError("slots not filled");
  for (auto _ : state) {
    store.readScore();
    benchmark::DoNotOptimize(store.slots());
  }
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["ns_per_row"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_readScore)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Other statements on the same files, for comparison only.
void runQuery(benchmark::State& state, const char* sqlText) {
  const Fixture& f = fixtureFor(state.range(0));
  kh::sql::Database conn;
  if (!conn.open(f.storage / kh::ScoreStore::kDatabasePath, kh::sql::Database::Mode::ReadWrite))
    return state.SkipWithError("open failed");
  kh::sql::Statement stmt = conn.prepare(sqlText);
  if (!stmt.valid()) return state.SkipWithError(conn.lastError().c_str());
  for (auto _ : state) {
    stmt.reset();
    long n = 0;
    while (stmt.step() == kh::sql::Statement::Step::Row) {
      benchmark::DoNotOptimize(stmt.columnText(1));
      ++n;
    }
    if (n != kTestIds) state.SkipWithError("wrong row count");
  }
}

// The whole-index form: one pass over every index entry for the group maxima.
void BM_maxRowidIn(benchmark::State& state) {
  runQuery(state,
           "SELECT TestID, Score FROM TESTS"
           " WHERE rowid IN (SELECT max(rowid) FROM TESTS GROUP BY TestID)");
}
BENCHMARK(BM_maxRowidIn)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The bare-column form: SQLite takes Score from the row that holds max(rowid).
void BM_bareColumnMax(benchmark::State& state) {
  runQuery(state, "SELECT TestID, Score, max(rowid) FROM TESTS GROUP BY TestID");
}
BENCHMARK(BM_bareColumnMax)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
