/*
 * Gives the store tests a way to look at the database file, other files on disk and the studio
 * binary without going through the store. Each SQL helper opens its own connection, and problems
 * are recorded as non-fatal test failures, so the caller gets empty or partial rows and carries
 * on. The fixture's constructor makes the storage folder before the store that uses it. The
 * shipped database is copied there only when a test calls placeWorkingCopy.
 */
#include "store_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "store/sqlite_db.h"
#include "support/spawn_args.h"

extern char** environ;

namespace kh::test {

namespace {
// The caller owns the connection and declares it before the statement, so the statement is
// destroyed first and lastError can still be read while stepping. After a failure the result must
// be tested with valid() before use.
sql::Statement prepared(sql::Database& conn, const std::filesystem::path& db, const std::string& sqlText,
                        const std::vector<std::string>& params) {
  if (!conn.open(db, sql::Database::Mode::ReadWrite)) {
    ADD_FAILURE() << "cannot open " << db << ": " << conn.lastError();
    return {};
  }
  sql::Statement stmt = conn.prepare(sqlText);
  if (!stmt.valid()) ADD_FAILURE() << sqlText << ": " << conn.lastError();
  // SQL parameters count from 1, so params[0] is bound at position 1.
  for (std::size_t i = 0; i < params.size(); ++i) stmt.bindText(static_cast<int>(i + 1), params[i]);
  return stmt;
}
}  // namespace

Rows queryFile(const std::filesystem::path& db, const std::string& sqlText, const std::vector<std::string>& params) {
  sql::Database conn;
  sql::Statement stmt = prepared(conn, db, sqlText, params);
  Rows rows;
  if (!stmt.valid()) return rows;
  for (;;) {
    auto s = stmt.step();
    // Done and Error both end the loop, but only Error is recorded; rows read before it are still
    // returned.
    if (s != sql::Statement::Step::Row) {
      if (s == sql::Statement::Step::Error) ADD_FAILURE() << sqlText << ": " << conn.lastError();
      break;
    }
    std::vector<std::optional<std::string>> row;
    for (int c = 0; c < stmt.columnCount(); ++c) row.push_back(stmt.columnText(c));
    rows.push_back(std::move(row));
  }
  return rows;
}

void execFile(const std::filesystem::path& db, const std::string& sqlText, const std::vector<std::string>& params) {
  sql::Database conn;
  sql::Statement stmt = prepared(conn, db, sqlText, params);
  if (stmt.valid() && stmt.step() == sql::Statement::Step::Error) ADD_FAILURE() << sqlText << ": " << conn.lastError();
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int runStudio(const std::vector<std::string>& args) {
  std::vector<std::string> all{KAHKESHAN_STUDIO_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv = kh::test::nullEnded(all);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1, which no real exit code (0 to 255)
  // can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// tmp_ is declared before storage_ and so is ready here; store_ is declared last and is destroyed
// before the log and the folder it was given.
StoreTest::StoreTest() : storage_(tmp_.path() / "storage") {
  std::filesystem::create_directories(storage_);
  store_ = std::make_unique<ScoreStore>(log_, appDir(), storage_);
}

// copy_file without an overwrite option throws when the target exists, so a test can call this
// only once.
void StoreTest::placeWorkingCopy() {
  std::filesystem::create_directories(working().parent_path());
  std::filesystem::copy_file(appDir() / "db/mirel.idf", working());
}

int StoreTest::logCount(const std::string& line) const {
  // A failure line may carry the engine's message after the fixed text.
  return static_cast<int>(std::count_if(log_.lines().begin(), log_.lines().end(),
                                        [&](const std::string& l) { return l.rfind(line, 0) == 0; }));
}

std::string StoreTest::slotOr(const std::string& name, const std::string& unset) const {
  const std::string* s = store_->slot(name);
  return s ? *s : unset;
}

}  // namespace kh::test
