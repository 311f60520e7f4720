#include "tools/reports/store/report_store_sqlite.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "tools/reports/store/report_schema.h"

namespace kh::reports {

namespace {

constexpr const char* kCreateVersion1 =
    "CREATE TABLE report_schema(version INTEGER NOT NULL);"
    "CREATE TABLE uploads(id INTEGER PRIMARY KEY, received TEXT NOT NULL, pupil_id TEXT NOT NULL, "
    "grade1 TEXT NOT NULL, body TEXT);"
    "CREATE TABLE upload_marks(upload_id INTEGER NOT NULL REFERENCES uploads(id), position INTEGER NOT NULL, "
    "mark INTEGER NOT NULL CHECK(mark BETWEEN 0 AND 4), PRIMARY KEY(upload_id, position)) WITHOUT ROWID;"
    "INSERT INTO report_schema(version) VALUES(1);";

constexpr const char* kCreateView =
    "CREATE VIEW reports AS SELECT u.id AS id, u.received AS received, u.pupil_id AS id1, "
    "(SELECT group_concat(mark, ',') FROM (SELECT mark FROM upload_marks m WHERE m.upload_id = u.id "
    "ORDER BY position)) AS kar1, u.grade1 AS grade1, u.body AS body FROM uploads u;";

// Version 0's rows, ids and times kept; kar1 "d,d,...,d" split into its marks by position.
constexpr const char* kMigrateFrom0 =
    "INSERT INTO uploads(id, received, pupil_id, grade1, body) "
    "SELECT id, coalesce(received, ''), coalesce(id1, ''), coalesce(grade1, ''), body FROM reports ORDER BY id;"
    "WITH RECURSIVE pos(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM pos WHERE n < 85) "
    "INSERT INTO upload_marks(upload_id, position, mark) "
    "SELECT r.id, pos.n, CAST(substr(r.kar1, pos.n * 2 + 1, 1) AS INTEGER) FROM reports r, pos "
    "WHERE length(r.kar1) = 171 AND substr(r.kar1, pos.n * 2 + 1, 1) BETWEEN '0' AND '4';"
    "ALTER TABLE reports RENAME TO reports_v0;";

constexpr const char* kListVersion1 =
    "SELECT u.received, u.pupil_id, u.grade1, "
    "(SELECT group_concat(mark, ',') FROM (SELECT mark FROM upload_marks m WHERE m.upload_id = u.id "
    "ORDER BY position)) FROM uploads u ORDER BY u.id";
constexpr const char* kListVersion0 = "SELECT received, id1, grade1, kar1 FROM reports ORDER BY id";

class SqliteReportStore final : public ReportStore {
 public:
  explicit SqliteReportStore(std::string path) : path_(std::move(path)) {}
  ~SqliteReportStore() override { close(); }

  bool open(StoreUse use, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (use == StoreUse::List && !std::filesystem::exists(path_)) {
      error = "no reports file " + path_;
      return false;
    }
    const int flags = use == StoreUse::List ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      error = "cannot open " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      closeLocked();
      return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA foreign_keys = ON", error);
    if (use == StoreUse::List) return true;
    if (!makeSchema(error)) {
      error = "cannot make the reports schema in " + path_ + ": " + error;
      closeLocked();
      return false;
    }
    return true;
  }

  bool insert(const ReportForm& form, const std::string* rawBody, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
      error = "reports store is not open";
      return false;
    }
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = insertRow(form, keptBody(rawBody), error);
    std::string ignored;
    if (ok && exec("COMMIT", error)) return true;
    exec("ROLLBACK", ignored);
    return false;
  }

  bool list(std::vector<StoredReport>& out, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
      error = "reports store is not open";
      return false;
    }
    // A store of the first layout that no receiver has opened since is read as it is.
    const char* query = hasTable("report_schema") || !hasTable("reports") ? kListVersion1 : kListVersion0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, query, -1, &st, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    auto text = [st](int i) {
      const auto* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
               : std::string();
    };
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
  // Under BEGIN IMMEDIATE, so of several receivers starting at once one makes or migrates
  // the layout and the others find it made.
  bool makeSchema(std::string& error) {
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    std::string ignored;
    bool ok = true;
    if (!hasTable("report_schema")) {
      ok = exec(kCreateVersion1, error) && (!hasTable("reports") || exec(kMigrateFrom0, error)) &&
           exec(kCreateView, error);
    } else {
      const int version = schemaVersion();
      if (version != kSchemaVersion) {
        error = "the store's layout is version " + std::to_string(version) + ", this receiver knows " +
                std::to_string(kSchemaVersion);
        ok = false;
      }
    }
    if (ok && exec("COMMIT", error)) return true;
    exec("ROLLBACK", ignored);
    return false;
  }

  bool insertRow(const ReportForm& form, const std::string* body, std::string& error) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "INSERT INTO uploads(received, pupil_id, grade1, body) VALUES(?,?,?,?)", -1, &st,
                                 nullptr) == SQLITE_OK;
    if (ok) {
      const std::string received = utcNow();
      const std::string* values[] = {&received, &form.id1, &form.grade1, body};
      for (int i = 0; i < 4; ++i) {
        if (values[i])
          sqlite3_bind_text(st, i + 1, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(st, i + 1);
      }
      ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db_) == 1;
    }
    sqlite3_finalize(st);
    st = nullptr;
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
    ok = ok && sqlite3_prepare_v2(db_, "INSERT INTO upload_marks(upload_id, position, mark) VALUES(?,?,?)", -1, &st,
                                  nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < form.marks.size(); ++i) {
      sqlite3_bind_int64(st, 1, id);
      sqlite3_bind_int(st, 2, static_cast<int>(i));
      sqlite3_bind_int(st, 3, form.marks[i]);
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
    }
    if (!ok) error = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return ok;
  }

  bool hasTable(const char* name) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
      found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
  }

  int schemaVersion() {
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db_, "SELECT max(version) FROM report_schema", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
  }

  bool exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    return false;
  }
  void closeLocked() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<ReportStore> openSqliteReportStore(const std::string& path, StoreUse use, std::string& error) {
  auto store = std::make_unique<SqliteReportStore>(path);
  if (!store->open(use, error)) return nullptr;
  return store;
}

}  // namespace kh::reports
