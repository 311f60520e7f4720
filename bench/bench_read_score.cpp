// readScore over a working copy with 10,000 and 1,000,000 TESTS rows spread over 500 test
// ids: the app's statement through ScoreStore, beside other ways of asking for the latest
// row of every test id on the same file, and the sqlite3 shell running the app's statement
// and the max(rowid) form on the same file. Goal: readScore at 10^6 rows in at most 3 ms.
// The last lines are figures for bench/compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/base/debug_log.h"
#include "store/score_queries.h"
#include "store/score_store.h"
#include "store/sqlite_db.h"
#include "support/bench_figures.h"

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
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
constexpr const char* kMaxRowidSql =
    "SELECT TestID, Score FROM TESTS WHERE rowid IN (SELECT max(rowid) FROM TESTS GROUP BY TestID)";
void BM_maxRowidIn(benchmark::State& state) { runQuery(state, kMaxRowidSql); }
BENCHMARK(BM_maxRowidIn)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The bare-column form: SQLite takes Score from the row that holds max(rowid).
void BM_bareColumnMax(benchmark::State& state) {
  runQuery(state, "SELECT TestID, Score, max(rowid) FROM TESTS GROUP BY TestID");
}
BENCHMARK(BM_bareColumnMax)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The sqlite3 shell's processor time for one run of a statement on the file: a session
// that runs it `repeats` times less a session that runs it once, over repeats - 1 (the
// shell's start and its opening of the file cancel out). The best of three; negative when
// the shell is missing.
double shellSeconds(const std::filesystem::path& db, const char* sqlText, int repeats) {
  auto session = [&](int n) {
    std::vector<std::string> args = {"sqlite3", "-readonly", db.string(), ".output /dev/null"};
    for (int i = 0; i < n; ++i) args.emplace_back(sqlText);
    kh::test::ToolRun r = kh::test::runTool(args);
    return r.ok ? r.cpuSeconds : -1.0;
  };
  double best = -1;
  for (int round = 0; round < 3; ++round) {
    const double many = session(repeats), one = session(1);
    if (many < 0 || one < 0) return -1;
    const double each = (many - one) / (repeats - 1);
    if (best < 0 || each < best) best = each;
  }
  return best;
}

// Keeps each benchmark's CPU time per iteration, in seconds (what other work on a shared
// machine disturbs least), beside the usual console lines.
class Collecting : public benchmark::ConsoleReporter {
 public:
  Collecting() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) seconds[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using kh::test::fixed;
  for (long rows : {10'000L, 1'000'000L}) {
    auto it = reporter.seconds.find("BM_readScore/" + std::to_string(rows));
    if (it == reporter.seconds.end()) continue;
    const double ours = it->second * 1000;
    const auto db = fixtureFor(rows).storage / kh::ScoreStore::kDatabasePath;
    const int repeats = rows > 100'000 ? 21 : 201;
    const double landed = shellSeconds(db, kh::kLatestScoresSql, repeats) * 1000;
    const double maxRowid = shellSeconds(db, kMaxRowidSql, rows > 100'000 ? 6 : 101) * 1000;
    const std::string tool = landed < 0 ? "sqlite3 shell missing"
                                        : "sqlite3 shell: this statement " + fixed(landed, 2) +
                                              " ms, max(rowid) form " + fixed(maxRowid, 2) + " ms";
    const std::string label = rows >= 1'000'000 ? "10^6" : "10^4";
    kh::test::printFigure("readScore at " + label + " rows", fixed(ours, 2) + " ms", tool,
                          landed > 0 ? fixed(ours / landed, 2) + "x" : "-", "<= 3 ms", ours <= 3.0);
  }
  benchmark::Shutdown();
  return 0;
}
