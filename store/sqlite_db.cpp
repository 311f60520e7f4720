/*
 * Wraps the SQLite C API in two move-only owners: a connection compiles SQL text into statements,
 * which are then bound, stepped and read column by column. A failed open or compile leaves a null
 * handle, and the methods answer that case themselves with a failure, an empty value or zero.
 * Errors travel as return values, and the engine's message is fetched from the connection
 * afterwards.
 */
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace kh::sql {

Database::~Database() { close(); }

// The source is left with a null handle, so its destructor closes nothing and the connection keeps
// one owner.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), openError_(std::move(other.openError_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    openError_ = std::move(other.openError_);
  }
  return *this;
}

bool Database::open(const std::filesystem::path& file, Mode mode) {
  close();
  int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == Mode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when the open fails. Its message must be copied
    // before the close below, and db_ stays null, so a non-null db_ always means an open
    // connection.
    openError_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return false;
  }
  openError_.clear();
  db_ = db;
  return true;
}

int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

void Database::close() {
  if (db_) {
    // close_v2 defers the close until statements still alive are finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Statement Database::prepare(std::string_view sqlText) {
  if (!db_) return Statement();
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a string_view need not end in a NUL. With no tail pointer
  // requested, anything after the first statement in the text is ignored.
  int rc = sqlite3_prepare_v2(db_, sqlText.data(), static_cast<int>(sqlText.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
}

bool Database::exec(const std::string& sqlText) {
  if (!db_) return false;
  return sqlite3_exec(db_, sqlText.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Database::lastError() const {
  if (!db_) return openError_.empty() ? std::string("database not open") : openError_;
  return sqlite3_errmsg(db_);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test a self-move would finalize the statement and then keep the dead pointer.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

bool Statement::bindText(int index, std::string_view value) {
  if (!stmt_) return false;
  // SQLITE_TRANSIENT makes the engine copy the bytes, so the view may end before step(). SQLite
  // refuses to bind on a statement that has been stepped and not yet reset.
  return sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bindNull(int index) {
  if (!stmt_) return false;
  return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
}

Statement::Step Statement::step() {
  if (!stmt_) return Step::Error;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  return Step::Error;
}

void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
  // again then reads as NULL.
  sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string Statement::columnName(int index) const {
  if (!stmt_) return {};
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

std::optional<std::string> Statement::columnText(int index) const {
  if (!stmt_ || sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
  // The order matters: the type is read before any conversion, and the byte count after it, so
  // that it measures the UTF-8 text. Using the count also keeps NULs inside the value.
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  if (!text) return std::nullopt;  // out of memory while converting
  int bytes = sqlite3_column_bytes(stmt_, index);
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

}  // namespace kh::sql
