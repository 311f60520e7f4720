// The user command (its arguments are in the table of commands.cpp): replaces the stored
// user of a working database copy with one USERS row. The file must already exist (a copy
// made by the app or the shipped file); it is never created here. Values are bound as parameters.
#include <cstdio>
#include <optional>
#include <string>

#include "store/sqlite_db.h"
#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"

namespace kh::studio {
namespace {

int failed(kh::sql::Database& db, const char* what) {
  std::fprintf(stderr, "user: %s: %s\n", what, db.lastError().c_str());
  db.exec("ROLLBACK");
  return 1;
}

}  // namespace

int runUserCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  const std::string dbFile = opts->get("db"), id = opts->get("id");
  const std::optional<std::string> banner = opts->has("banner") ? opts->get("banner") : std::optional<std::string>();

  kh::sql::Database db;
  if (!db.open(dbFile, kh::sql::Database::Mode::ReadWrite)) {
    std::fprintf(stderr, "user: cannot open %s: %s\n", dbFile.c_str(), db.lastError().c_str());
    return 1;
  }
  if (!db.exec("BEGIN IMMEDIATE")) return failed(db, "begin");
  if (!db.exec("DELETE FROM USERS")) return failed(db, "clear USERS");
  kh::sql::Statement insert = db.prepare("INSERT INTO USERS (id, banner) VALUES (?1, ?2)");
  if (!insert.valid()) return failed(db, "prepare");
  bool bound = insert.bindText(1, id) && (banner ? insert.bindText(2, *banner) : insert.bindNull(2));
  if (!bound || insert.step() != kh::sql::Statement::Step::Done) return failed(db, "insert");
  insert = kh::sql::Statement();
  if (!db.exec("COMMIT")) return failed(db, "commit");
  std::printf("USERS: id=%s banner=%s\n", id.c_str(), banner ? banner->c_str() : "(none)");
  return 0;
}

}  // namespace kh::studio
