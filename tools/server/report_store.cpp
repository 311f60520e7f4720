#include "report_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>

namespace khs {

namespace {
std::string utcNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}
}  // namespace

ReportStore::~ReportStore() {
  if (db_) sqlite3_close(db_);
}

void ReportStore::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool ReportStore::open(const std::string& path, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 5000);
  const char* ddl =
      "CREATE TABLE IF NOT EXISTS reports(id INTEGER PRIMARY KEY, received TEXT, id1 TEXT, "
      "kar1 TEXT, grade1 TEXT, body TEXT)";
  char* msg = nullptr;
  if (sqlite3_exec(db_, ddl, nullptr, nullptr, &msg) != SQLITE_OK) {
    error = std::string("cannot create the reports table: ") + (msg ? msg : "?");
    sqlite3_free(msg);
    return false;
  }
  return true;
}

bool ReportStore::insert(const ReportRow& row, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) {
    error = "reports store is not open";
    return false;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO reports(received, id1, kar1, grade1, body) VALUES(?,?,?,?,?)", -1,
                         &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  std::string received = utcNow();
  const std::string* values[] = {&received, &row.id1, &row.kar1, &row.grade1, &row.body};
  for (int i = 0; i < 5; ++i) {
    sqlite3_bind_text(st, i + 1, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_TRANSIENT);
  }
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return ok;
}

}  // namespace khs
