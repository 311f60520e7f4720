#include "store/score_store.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "platform/base/files.h"
#include "platform/base/handler_registry.h"
#include "store/banner_name.h"
#include "store/date_text.h"
#include "store/score_queries.h"
#include "store/score_slot.h"

namespace kh {

ScoreStore::ScoreStore(DebugLog& log, std::filesystem::path appDir, std::filesystem::path storageDir)
    : log_(log), appDir_(std::move(appDir)), storageDir_(std::move(storageDir)), banner_(kDefaultBanner) {}

ScoreStore::~ScoreStore() = default;

void ScoreStore::initdb() {
  // The statement lives on the old connection, so it goes first.
  statement_.reset();
  connection_ = std::make_unique<sql::Database>();

  if (!files::exists(workingCopy())) {
    log_.trace("no DB file.. Start Coping");
    if (!copyShippedFile()) {
      // Opening now would leave an empty file without tables that a later start would
      // take for a working copy; without the shipped file there is nothing to open.
      logFailure();
      return;
    }
  } else {
    log_.trace(" DB file Exists");
  }

  if (!connection_->open(workingCopy(), sql::Database::Mode::ReadWriteCreate)) {
    logFailure(connection_->lastError());
    return;
  }
  // A grade whose reward the pupil has seen must survive the app being killed and the
  // tablet losing power. A rollback journal deleted at each commit (the engine's own
  // default, set here whatever mode the file was left in), and EXTRA: every commit is
  // flushed to the disk before the call returns, and so is the folder once the journal is
  // deleted, so a power cut cannot bring the journal back and roll a stored grade back.
  // It costs two flushes a write; the app writes one row per graded exercise.
  if (!connection_->exec("PRAGMA journal_mode=DELETE") || !connection_->exec("PRAGMA synchronous=EXTRA"))
    logFailure(connection_->lastError());
  onConnectionOpen();
}

bool ScoreStore::copyShippedFile() {
  // Through a temporary name and a rename, so a cut copy never looks like a working copy.
  std::string error;
  if (files::copyAtomic(shippedCopy(), workingCopy(), error)) return true;
  log_.trace("DB copy failed: " + error);
  return false;
}

void ScoreStore::onConnectionOpen() {
  statement_ = std::make_unique<SharedStatement>(*connection_);
  statement_->onFailure([this](const std::string& why) { logFailure(why); });
  readScore();
  readUser();
}

void ScoreStore::logFailure(const std::string& why) {
  log_.trace(why.empty() ? std::string(kErrorLine) : std::string(kErrorLine) + " SQLite: " + why);
}

void ScoreStore::readScore() {
  if (!statement_) return logFailure("the database is not open");
  statement_->setText(kLatestScoresSql);
  statement_->onResult([this](const ResultSet& r) { takeLatestScores(r); });
  statement_->execute();
}

void ScoreStore::takeLatestScores(const ResultSet& result) {
  // Columns: TestID, Score.
  for (const auto& row : result.rows) {
    if (row.size() < 2 || !row[0] || !row[1]) continue;
    const std::string& testId = *row[0];
    const std::string& score = *row[1];
    slots_[scoreSlotName(testId)] = score;
    log_.trace("row= " + score + "  test id= " + testId);
  }
}

void ScoreStore::readUser() {
  if (!statement_) return logFailure("the database is not open");
  statement_->setText(kFirstUserSql);
  statement_->onResult([this](const ResultSet& r) { takeFirstUser(r); });
  statement_->execute();
}

void ScoreStore::takeFirstUser(const ResultSet& result) {
  const int id = result.column("id");
  if (result.rows.empty() || id < 0) return;
  const auto& cell = result.rows.front()[static_cast<std::size_t>(id)];
  if (cell) username_ = *cell;
}

bool ScoreStore::writeGrade(std::string_view testId, Grade grade) {
  if (!statement_) {
    logFailure("the database is not open");
    return false;
  }
  if (!startDate_) startDate_ = formatLocalDateText(std::chrono::system_clock::now());
  statement_->setText(kInsertAttemptSql);
  statement_->setParameters({std::string(testId), username_.value_or("null"), gradeText(grade), *startDate_});
  if (!statement_->execute()) return false;
  // One row must have gone in; anything else is not a stored grade.
  if (connection_->changes() != 1) {
    logFailure("the insert wrote " + std::to_string(connection_->changes()) + " rows");
    return false;
  }
  return true;
}

void ScoreStore::fetchBanner() {
  initdb();
  if (!statement_) return logFailure("the database is not open");
  statement_->setText(kBannerSql);
  statement_->onResult([this](const ResultSet& r) { takeBanner(r); });
  statement_->execute();
}

void ScoreStore::takeBanner(const ResultSet& result) {
  std::optional<std::string> stored;
  if (!result.rows.empty() && !result.rows.front().empty()) stored = result.rows.front()[0];
  banner_ = safeBannerName(stored);
  log_.trace("Banner : " + banner_);
}

void ScoreStore::registerHandlers(HandlerRegistry& h) {
  h.add("initdb", [this] { initdb(); });
  h.add("connOpenHandler", [this] { onConnectionOpen(); });
  h.add("errorHandler", [this] { logFailure(); });
  h.add("readScore", [this] { readScore(); });
  h.add("readUser", [this] { readUser(); });
  h.add("fetchBanner", [this] { fetchBanner(); });
}

std::optional<std::string> ScoreStore::field(const std::string& name) const {
  if (name == "username") return username_.value_or("");
  if (name == "banner") return banner_;
  if (name == "imageFile") return imageFile().string();
  if (name == "mydate") return startDate_.value_or("");
  if (const std::string* s = slot(name)) return *s;
  return std::nullopt;
}

void ScoreStore::fieldNames(std::vector<std::string>& out) const {
  for (const char* n : {"username", "banner", "imageFile", "mydate"}) out.emplace_back(n);
  for (const auto& [name, value] : slots_) out.push_back(name);
}

const std::string* ScoreStore::slot(const std::string& slotName) const {
  auto it = slots_.find(slotName);
  return it == slots_.end() ? nullptr : &it->second;
}

std::optional<Grade> ScoreStore::gradeOf(std::string_view testId) const {
  const std::string* stored = slot(scoreSlotName(testId));
  return stored ? gradeFromText(*stored) : std::nullopt;
}

}  // namespace kh
