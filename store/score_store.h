// The local database of graded attempts: puts the working copy of db/mirel.idf in place,
// opens it, keeps the latest score of every test id in memory (the score slots), writes
// one TESTS row per attempt and reads the stored user identifier and banner name.
//
// Every call completes inside itself. A failure of an open or a statement is reported by
// one debug-log line (with SQLite's own message) and leaves the slots, the user identifier
// and the banner as they were.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "store/grade.h"
#include "store/shared_statement.h"
#include "store/sqlite_db.h"

namespace kh {

class HandlerRegistry;

class ScoreStore : public FieldSource {
 public:
  // The database file's path below both the application directory and app storage.
  static constexpr const char* kDatabasePath = "db/mirel.idf";
  static constexpr const char* kErrorLine = "An error occured while executing the statement.";

  ScoreStore(DebugLog& log, std::filesystem::path appDir, std::filesystem::path storageDir);
  ~ScoreStore() override;
  ScoreStore(const ScoreStore&) = delete;
  ScoreStore& operator=(const ScoreStore&) = delete;

  // Copies the shipped file into app storage when no working copy exists (an existing
  // copy is never touched), replaces the connection with a new one on the working copy and
  // runs onConnectionOpen.
  void initdb();
  // A new shared statement, then readScore and readUser.
  // contract name: connOpenHandler
  void onConnectionOpen();
  // The one line a database failure leaves in the debug log, with the engine's message.
  // contract name: errorHandler
  void logFailure(const std::string& why = {});
  // Re-reads the latest score (the row with the highest row id) of every test id.
  void readScore();
  // Reads the first USERS row's id into username.
  void readUser();
  // Inserts one TESTS row: test id, user id (or "null"), the grade's text, start-up date
  // text. True only when the row was written.
  // contract name: WriteScore
  bool writeGrade(std::string_view testId, Grade grade);
  // initdb, then the banner name of the first USERS row (or "default.jpg") and imageFile.
  void fetchBanner();

  // The store's named operations in the controller's registry.
  void registerHandlers(HandlerRegistry& handlers);
  // username, banner, imageFile, mydate and every filled score slot.
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

  // Score slot by name (scoreSlotName of a test id, "d_f1_i1v"): the stored text as it is,
  // whatever a damaged database holds; nullptr while unset.
  const std::string* slot(const std::string& slotName) const;
  // The latest grade of a test id; none while unset or when the stored text names none.
  std::optional<Grade> gradeOf(std::string_view testId) const;
  const std::map<std::string, std::string>& slots() const { return slots_; }
  const std::optional<std::string>& username() const { return username_; }
  // "default.jpg" until a banner name has been read.
  const std::string& banner() const { return banner_; }
  // banner/<banner> under app storage.
  std::filesystem::path imageFile() const { return storageDir_ / "banner" / banner_; }

  // The start-up time's text, set once by start-up before the first write. When nothing
  // has set it, the first write takes the current local time and keeps it for the run.
  void setDate(std::string dateText) { startDate_ = std::move(dateText); }
  // contract name: mydate
  const std::optional<std::string>& date() const { return startDate_; }

  std::filesystem::path workingCopy() const { return storageDir_ / kDatabasePath; }
  std::filesystem::path shippedCopy() const { return appDir_ / kDatabasePath; }

 private:
  bool copyShippedFile();
  // The result handlers of the three reads.
  void takeLatestScores(const ResultSet& result);
  void takeFirstUser(const ResultSet& result);
  void takeBanner(const ResultSet& result);

  DebugLog& log_;
  std::filesystem::path appDir_;
  std::filesystem::path storageDir_;

  // The one shared connection and its one shared statement, both replaced on every open.
  // The statement is declared after the connection so it is released first.
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<SharedStatement> statement_;

  std::map<std::string, std::string> slots_;
  std::optional<std::string> username_;
  std::string banner_;
  std::optional<std::string> startDate_;
};

}  // namespace kh
