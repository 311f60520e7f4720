// A thin owner of the SQLite C API: one connection, prepared statements with bound text
// parameters, and the text of result columns. Nothing here throws; every call reports its
// failure and the engine's message so the caller can log it and go on.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kh::sql {

class Statement;

class Database {
 public:
  enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the file; ReadWriteCreate makes an empty database when the file is missing,
  // ReadOnly refuses every write.
  bool open(const std::filesystem::path& file, Mode mode);
  void close();

  // Compiles one statement. The statement is not valid (Statement::valid() false) on failure.
  Statement prepare(std::string_view sqlText);
  // Runs statements that take no parameters and return no rows (schema, BEGIN/COMMIT).
  bool exec(const std::string& sqlText);

  // Rows changed by the last INSERT, UPDATE or DELETE on this connection.
  int changes() const;

  // The engine's message for the last failure on this connection (or why it is not open).
  std::string lastError() const;

 private:
  sqlite3* db_ = nullptr;
  std::string openError_;
};

class Statement {
 public:
  enum class Step { Row, Done, Error };

  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return stmt_ != nullptr; }
  // Parameters are numbered from 1. The text is copied by the engine.
  bool bindText(int index, std::string_view value);
  bool bindNull(int index);
  Step step();
  // Rewinds for another run and clears the bound values.
  void reset();

  int columnCount() const;
  std::string columnName(int index) const;
  // The column of the current row as text; nullopt for an SQL NULL.
  std::optional<std::string> columnText(int index) const;

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace kh::sql
