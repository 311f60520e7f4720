/*
 * Runs one SQL text at a time on a shared connection and keeps the compiled statement while the
 * text stays the same. Parameters and result handler serve a single execute and must be set again
 * for the next. Rows are gathered in full before the handler sees them, so an error midway
 * delivers none.
 */
#include "store/shared_statement.h"

#include <utility>

namespace kh {

int ResultSet::column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return static_cast<int>(i);
  return -1;
}

void SharedStatement::setText(std::string text) {
  if (text != text_) {
    prepared_ = sql::Statement();
    text_ = std::move(text);
  }
}

bool SharedStatement::execute() {
  // Taken out before any step can fail, so a failed run leaves nothing behind for the next.
  std::vector<std::string> params = std::exchange(params_, {});
  ResultHandler handler = std::exchange(result_, nullptr);

  if (!prepared_.valid()) prepared_ = conn_.prepare(text_);
  if (!prepared_.valid()) return fail(conn_.lastError());
  prepared_.reset();
  // SQLite numbers parameters from 1, so params[0] fills ?1.
  for (std::size_t i = 0; i < params.size(); ++i)
    if (!prepared_.bindText(static_cast<int>(i + 1), params[i])) {
      prepared_.reset();
      return fail(conn_.lastError());
    }

  ResultSet result;
  const int columns = prepared_.columnCount();
  for (int c = 0; c < columns; ++c) result.columns.push_back(prepared_.columnName(c));
  for (;;) {
    sql::Statement::Step s = prepared_.step();
    if (s == sql::Statement::Step::Done) break;
    if (s == sql::Statement::Step::Error) {
      std::string why = conn_.lastError();
      prepared_.reset();
      return fail(why);
    }
    std::vector<ResultSet::Cell> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) row.push_back(prepared_.columnText(c));
    result.rows.push_back(std::move(row));
  }
  // Leave the statement idle so it holds no read lock between calls.
  prepared_.reset();
  // Handler and result are locals and the statement is idle, so the handler may itself set a new
  // text and execute.
  if (handler) handler(result);
  return true;
}

bool SharedStatement::fail(const std::string& why) {
  // A failed statement may have been compiled against an old schema; compile it afresh.
  prepared_ = sql::Statement();
  if (failure_) failure_(why);
  return false;
}

}  // namespace kh
