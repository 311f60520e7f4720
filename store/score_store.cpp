#include "store/score_store.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "catalogue/score_slot.h"
#include "platform/base/files.h"
#include "platform/base/handler_registry.h"
#include "store/banner_name.h"
#include "store/date_text.h"
#include "store/score_queries.h"

namespace kh {

ScoreStore::ScoreStore(DebugLog& log, std::filesystem::path appDir, std::filesystem::path storageDir)
    : log_(log), appDir_(std::move(appDir)), storageDir_(std::move(storageDir)), banner_(kDefaultBanner) {}

ScoreStore::~ScoreStore() = default;

void ScoreStore::initdb() {
  // The statement lives on the old connection, so it goes first.
  sqlStatement_.reset();
  sqlConn_ = std::make_unique<sql::Database>();

  if (!files::exists(workingCopy())) {
    log_.trace("no DB file.. Start Coping");
    if (!copyShippedFile()) {
      // Opening now would leave an empty file without tables that a later start would
      // take for a working copy; without the shipped file there is nothing to open.
      errorHandler();
      return;
    }
  } else {
    log_.trace(" DB file Exists");
  }

  if (!sqlConn_->open(workingCopy(), sql::Database::Mode::ReadWriteCreate)) {
    errorHandler(sqlConn_->lastError());
    return;
  }
  // A grade whose reward the pupil has seen must survive the app being killed and the
  // tablet losing power. A rollback journal deleted at each commit (the engine's own
  // default, set here whatever mode the file was left in), and EXTRA: every commit is
  // flushed to the disk before the call returns, and so is the folder once the journal is
  // deleted, so a power cut cannot bring the journal back and roll a stored grade back.
  // It costs two flushes a write; the app writes one row per graded exercise.
  if (!sqlConn_->exec("PRAGMA journal_mode=DELETE") || !sqlConn_->exec("PRAGMA synchronous=EXTRA"))
    errorHandler(sqlConn_->lastError());
  connOpenHandler();
}

bool ScoreStore::copyShippedFile() {
  // Through a temporary name and a rename, so a cut copy never looks like a working copy.
  std::string error;
  if (files::copyAtomic(shippedCopy(), workingCopy(), error)) return true;
  log_.trace("DB copy failed: " + error);
  return false;
}

void ScoreStore::connOpenHandler() {
  sqlStatement_ = std::make_unique<SharedStatement>(*sqlConn_);
  sqlStatement_->onFailure([this](const std::string& why) { errorHandler(why); });
  readScore();
  readUser();
}

void ScoreStore::errorHandler(const std::string& why) {
  log_.trace(why.empty() ? std::string(kErrorLine) : std::string(kErrorLine) + " SQLite: " + why);
}

void ScoreStore::readScore() {
  if (!sqlStatement_) return errorHandler("the database is not open");
  sqlStatement_->setText(kLatestScoresSql);
  sqlStatement_->onResult([this](const ResultSet& r) { selectResultHandlerscore(r); });
  sqlStatement_->execute();
}

void ScoreStore::selectResultHandlerscore(const ResultSet& result) {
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
  if (!sqlStatement_) return errorHandler("the database is not open");
  sqlStatement_->setText(kFirstUserSql);
  sqlStatement_->onResult([this](const ResultSet& r) { selectResultHandleruser(r); });
  sqlStatement_->execute();
}

void ScoreStore::selectResultHandleruser(const ResultSet& result) {
  const int id = result.column("id");
  if (result.rows.empty() || id < 0) return;
  const auto& cell = result.rows.front()[static_cast<std::size_t>(id)];
  if (cell) username_ = *cell;
}

bool ScoreStore::WriteScore(const std::string& testId, const std::string& score) {
  if (!sqlStatement_) {
    errorHandler("the database is not open");
    return false;
  }
  if (!mydate_) mydate_ = formatLocalDateText(std::chrono::system_clock::now());
  sqlStatement_->setText(kInsertAttemptSql);
  sqlStatement_->setParameters({testId, username_.value_or("null"), score, *mydate_});
  if (!sqlStatement_->execute()) return false;
  // One row must have gone in; anything else is not a stored grade.
  if (sqlConn_->changes() != 1) {
    errorHandler("the insert wrote " + std::to_string(sqlConn_->changes()) + " rows");
    return false;
  }
  return true;
}

void ScoreStore::fetchBanner() {
  initdb();
  if (!sqlStatement_) return errorHandler("the database is not open");
  sqlStatement_->setText(kBannerSql);
  sqlStatement_->onResult([this](const ResultSet& r) { selectResultHandlerbanner(r); });
  sqlStatement_->execute();
}

void ScoreStore::selectResultHandlerbanner(const ResultSet& result) {
  std::optional<std::string> stored;
  if (!result.rows.empty() && !result.rows.front().empty()) stored = result.rows.front()[0];
  banner_ = safeBannerName(stored);
  log_.trace("Banner : " + banner_);
}

void ScoreStore::registerHandlers(HandlerRegistry& h) {
  h.add("initdb", [this] { initdb(); });
  h.add("connOpenHandler", [this] { connOpenHandler(); });
  h.add("errorHandler", [this] { errorHandler(); });
  h.add("readScore", [this] { readScore(); });
  h.add("readUser", [this] { readUser(); });
  h.add("fetchBanner", [this] { fetchBanner(); });
}

std::optional<std::string> ScoreStore::field(const std::string& name) const {
  if (name == "username") return username_.value_or("");
  if (name == "banner") return banner_;
  if (name == "imageFile") return imageFile().string();
  if (name == "mydate") return mydate_.value_or("");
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

}  // namespace kh
