// The one statement object that every database read and write of a run goes through.
// It takes a text and parameters, runs to completion inside execute(), and then calls
// either its one-shot result handler or its failure handler.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite_db.h"

namespace kh {

struct ResultSet {
  using Cell = std::optional<std::string>;  // nullopt for an SQL NULL
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;

  // Index of a column by name, or -1.
  int column(std::string_view name) const;
};

class SharedStatement {
 public:
  using ResultHandler = std::function<void(const ResultSet&)>;
  using FailureHandler = std::function<void(const std::string& why)>;

  // The connection must outlive the statement.
  explicit SharedStatement(sql::Database& conn) : conn_(conn) {}

  void setText(std::string text);
  // Values bound to ?1, ?2, ... on the next execute; cleared after it.
  void setParameters(std::vector<std::string> values) { params_ = std::move(values); }
  // Attaches a handler for the next successful result only. It is detached before it
  // runs, and also when the run fails, so a handler never fires for a later statement.
  void onResult(ResultHandler handler) { result_ = std::move(handler); }
  void onFailure(FailureHandler handler) { failure_ = std::move(handler); }

  // Runs the statement to its end; true when it completed. The result handler sees every
  // row only when the whole run succeeded; a failure part way through delivers nothing.
  bool execute();

 private:
  bool fail(const std::string& why);

  sql::Database& conn_;
  std::string text_;
  sql::Statement prepared_;  // kept while the text stays the same
  std::vector<std::string> params_;
  ResultHandler result_;
  FailureHandler failure_;
};

}  // namespace kh
