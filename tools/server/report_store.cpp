// The SQLite store, and the choice between it and PostgreSQL by the source's form.
#include "tools/server/report_store.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "tools/server/report_store_postgres.h"

namespace kh::server {

// gmtime_r fills a local struct, where gmtime would share one buffer between threads. The
// fixed-width UTC text also sorts in time order.
std::string utcNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// rfind from position 0 tests only the start of the text. The match is case-sensitive, and other
// sources are taken as SQLite file paths.
bool isPostgresSource(const std::string& source) {
  return source.rfind("postgresql://", 0) == 0 || source.rfind("postgres://", 0) == 0;
}

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS reports(id INTEGER PRIMARY KEY, received TEXT, id1 TEXT, "
    "kar1 TEXT, grade1 TEXT, body TEXT)";

// One connection guarded by mutex_. A null db_ means closed, and insert and list check it under
// the lock, so a call after close() fails with an error instead of using a dead handle. exec and
// closeLocked expect the caller to hold the lock.
class SqliteReportStore final : public ReportStore {
 public:
  explicit SqliteReportStore(std::string path) : path_(std::move(path)) {}
  ~SqliteReportStore() override { close(); }

  bool open(StoreUse use, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Listing must not create a file, and this check gives a clearer message than the failed
    // read-only open would.
    if (use == StoreUse::List && !std::filesystem::exists(path_)) {
      error = "no reports file " + path_;
      return false;
    }
    const int flags = use == StoreUse::List ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails. It holds the message, so it is
      // read first and closed after.
      error = "cannot open " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      closeLocked();
      return false;
    }
    // Waits up to 5 seconds for another connection's lock before reporting the database as busy.
    sqlite3_busy_timeout(db_, 5000);
    if (use == StoreUse::List) return true;
    if (!exec(kCreateTable, error)) {
      error = "cannot create the reports table: " + error;
      return false;
    }
    return true;
  }

  bool insert(const ReportRow& row, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
      error = "reports store is not open";
      return false;
    }
    // Takes the write lock at once, so any wait for another writer happens here and not halfway
    // through the insert.
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "INSERT INTO reports(received, id1, kar1, grade1, body) VALUES(?,?,?,?,?)", -1,
                                 &st, nullptr) == SQLITE_OK;
    if (ok) {
      const std::string received = utcNow();
      // The order must follow the column list above. Lengths are passed when binding, so a NUL
      // byte does not cut a value short.
      const std::string* values[] = {&received, &row.id1, &row.kar1, &row.grade1, &row.body};
      for (int i = 0; i < 5; ++i)
        sqlite3_bind_text(st, i + 1, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_TRANSIENT);
      ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db_) == 1;
    }
    // Read before the finalize and rollback, which can replace the connection's last error.
    if (!ok) error = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    std::string ignored;
    if (!ok) {
      exec("ROLLBACK", ignored);
      return false;
    }
    if (!exec("COMMIT", error)) {
      // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
      exec("ROLLBACK", ignored);
      return false;
    }
    return true;
  }

  bool list(std::vector<StoredReport>& out, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
      error = "reports store is not open";
      return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT received, id1, grade1, kar1 FROM reports ORDER BY id", -1, &st, nullptr) !=
        SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    // The length is asked for after the text, so it counts the bytes of that text form. A NULL
    // column becomes an empty string.
    auto text = [st](int i) {
      const auto* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
               : std::string();
    };
    // Rows read before an error stay in out, so the result counts as complete only when true is
    // returned.
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back({text(0), text(1), text(2), text(3)});
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  }

  void close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
  }

  std::string describe() const override { return path_; }

 private:
  // The message is allocated by SQLite and has to go back through sqlite3_free, which accepts
  // null.
  bool exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    return false;
  }
  // Separate from close() because open() calls it with the mutex held, and locking that again
  // would deadlock. Clearing db_ makes a second close harmless.
  void closeLocked() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace

// On failure the store is destroyed on return, and its destructor closes a connection left open by
// a failed table creation.
std::unique_ptr<ReportStore> openReportStore(const std::string& source, StoreUse use, std::string& error) {
  if (isPostgresSource(source)) return openPostgresReportStore(source, use, error);
  auto store = std::make_unique<SqliteReportStore>(source);
  if (!store->open(use, error)) return nullptr;
  return store;
}

}  // namespace kh::server
