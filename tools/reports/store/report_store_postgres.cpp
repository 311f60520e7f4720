#include "tools/reports/store/report_store_postgres.h"

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tools/reports/store/report_schema.h"

namespace kh::reports {

namespace {

// The passwords an address carries: as written in it and as libpq decodes it.
std::vector<std::string> secretsOf(const std::string& source) {
  std::vector<std::string> secrets;
  const std::size_t scheme = source.find("://");
  if (scheme != std::string::npos) {
    const std::size_t hostStart = scheme + 3;
    const std::size_t pathStart = source.find_first_of("/?", hostStart);
    const std::string authority =
        source.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      const std::size_t colon = authority.find(':');
      if (colon != std::string::npos && colon < at) secrets.push_back(authority.substr(colon + 1, at - colon - 1));
    }
  }
  char* err = nullptr;
  if (PQconninfoOption* options = PQconninfoParse(source.c_str(), &err)) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (std::string(o->keyword) == "password" && o->val && *o->val) secrets.emplace_back(o->val);
    PQconninfoFree(options);
  }
  if (err) PQfreemem(err);
  std::erase_if(secrets, [](const std::string& s) { return s.empty(); });
  return secrets;
}

std::string withoutSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets)
    for (std::size_t at = 0; (at = text.find(secret, at)) != std::string::npos;) text.replace(at, secret.size(), "***");
  // libpq ends its messages with a newline.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void dropNotice(void*, const char*) {}

constexpr const char* kCreateVersion1 =
    "CREATE TABLE report_schema(version integer NOT NULL);"
    "CREATE TABLE uploads(id bigserial PRIMARY KEY, received timestamptz NOT NULL DEFAULT now(), "
    "pupil_id text NOT NULL, grade1 text NOT NULL, body text, "
    "marks smallint[] NOT NULL CHECK (cardinality(marks) = 86 AND 0 <= ALL(marks) AND 4 >= ALL(marks)));"
    "INSERT INTO report_schema(version) VALUES(1);";

constexpr const char* kCreateView =
    "CREATE VIEW reports AS SELECT id, "
    "to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') AS received, pupil_id AS id1, "
    "array_to_string(marks, ',') AS kar1, grade1, body FROM uploads;";

// Version 0's rows, ids and times kept (its times are ISO 8601 UTC texts).
constexpr const char* kMigrateFrom0 =
    "INSERT INTO uploads(id, received, pupil_id, grade1, body, marks) "
    "SELECT id, received::timestamptz, coalesce(id1, ''), coalesce(grade1, ''), body, "
    "string_to_array(kar1, ',')::smallint[] FROM reports ORDER BY id;"
    "SELECT setval(pg_get_serial_sequence('uploads', 'id'), greatest((SELECT max(id) FROM uploads), 1));"
    "ALTER TABLE reports RENAME TO reports_v0;";

constexpr const char* kListVersion1 =
    "SELECT to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), pupil_id, grade1, "
    "array_to_string(marks, ',') FROM uploads ORDER BY id";
constexpr const char* kListVersion0 = "SELECT received, id1, grade1, kar1 FROM reports ORDER BY id";

bool command(PGconn* conn, const char* sql, std::string& error) {
  PGresult* r = PQexec(conn, sql);
  const ExecStatusType status = PQresultStatus(r);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok) error = PQresultErrorMessage(r);
  PQclear(r);
  return ok;
}

// One value of a one-row query ("" when none).
std::string scalar(PGconn* conn, const char* sql) {
  PGresult* r = PQexec(conn, sql);
  std::string v =
      PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  return v;
}

class PostgresReportStore final : public ReportStore {
 public:
  explicit PostgresReportStore(const StoreSettings& settings)
      : source_(settings.source),
        password_(settings.password),
        poolSize_(settings.poolSize ? settings.poolSize : 1),
        secrets_(secretsOf(source_)),
        description_(describePostgresSource(source_)) {
    if (!password_.empty()) secrets_.push_back(password_);
  }
  ~PostgresReportStore() override { close(); }

  bool open(StoreUse use, std::string& error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++busy_;  // the pool's first connection, given back below
    }
    PGconn* conn = connect(error);
    if (!conn) {
      error = "cannot reach " + description_ + ": " + error;
      giveBack(nullptr);
      return false;
    }
    use_ = use;
    if (use == StoreUse::Receive && !makeSchema(conn, error)) {
      error = "cannot make the reports schema: " + withoutSecrets(error, secrets_);
      PQfinish(conn);
      giveBack(nullptr);
      return false;
    }
    if (use == StoreUse::List)
      version0_ =
          scalar(conn, "SELECT to_regclass('report_schema') IS NULL AND to_regclass('reports') IS NOT NULL") == "t";
    release(conn);
    return true;
  }

  bool insert(const ReportForm& form, const std::string* rawBody, std::string& error) override {
    PGconn* conn = acquire(error);
    if (!conn) return false;
    const std::string marks = "{" + joinMarks(form.marks) + "}";
    const std::string* body = keptBody(rawBody);
    const char* values[] = {form.id1.c_str(), form.grade1.c_str(), marks.c_str(), body ? body->c_str() : nullptr};
    PGresult* r =
        PQexecParams(conn, "INSERT INTO uploads(pupil_id, grade1, marks, body) VALUES($1, $2, $3::smallint[], $4)", 4,
                     nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && std::string(PQcmdTuples(r)) == "1";
    if (!ok) error = resultError(conn, r);
    PQclear(r);
    release(conn);
    return ok;
  }

  bool list(std::vector<StoredReport>& out, std::string& error) override {
    PGconn* conn = acquire(error);
    if (!conn) return false;
    PGresult* r = PQexec(conn, version0_ ? kListVersion0 : kListVersion1);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (ok) {
      auto cell = [r](int row, int col) {
        return PQgetisnull(r, row, col) ? std::string() : std::string(PQgetvalue(r, row, col));
      };
      for (int i = 0; i < PQntuples(r); ++i) out.push_back({cell(i, 0), cell(i, 1), cell(i, 2), cell(i, 3)});
    } else {
      error = resultError(conn, r);
    }
    PQclear(r);
    release(conn);
    return ok;
  }

  void close() override {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    freed_.wait(lock, [this] { return busy_ == 0; });
    for (PGconn* c : idle_) PQfinish(c);
    idle_.clear();
  }

  std::string describe() const override { return description_; }

 private:
  // Under an advisory lock held for the transaction, so of several receivers starting at
  // once one makes or migrates the layout and the others find it made.
  bool makeSchema(PGconn* conn, std::string& error) {
    std::string ignored;
    if (!command(conn, "BEGIN", error)) return false;
    bool ok = command(conn, ("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")").c_str(), error);
    if (ok && scalar(conn, "SELECT to_regclass('report_schema') IS NOT NULL") != "t") {
      ok = command(conn, kCreateVersion1, error) &&
           (scalar(conn, "SELECT to_regclass('reports') IS NOT NULL") != "t" || command(conn, kMigrateFrom0, error)) &&
           command(conn, kCreateView, error);
    } else if (ok) {
      const std::string version = scalar(conn, "SELECT max(version) FROM report_schema");
      if (version != std::to_string(kSchemaVersion)) {
        error = "the store's layout is version " + version + ", this receiver knows " + std::to_string(kSchemaVersion);
        ok = false;
      }
    }
    if (ok && command(conn, "COMMIT", error)) return true;
    command(conn, "ROLLBACK", ignored);
    return false;
  }

  PGconn* connect(std::string& error) {
    const char* keys[] = {"dbname", password_.empty() ? nullptr : "password", nullptr};
    const char* values[] = {source_.c_str(), password_.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      error = withoutSecrets(conn ? PQerrorMessage(conn) : "out of memory", secrets_);
      if (conn) PQfinish(conn);
      return nullptr;
    }
    // "already exists, skipping" and the like are not for the receiver's log.
    PQsetNoticeProcessor(conn, dropNotice, nullptr);
    return conn;
  }

  // An idle connection, or a new one while the pool has room; else waits (bounded) for one.
  PGconn* acquire(std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!freed_.wait_for(lock, std::chrono::seconds(10),
                         [this] { return closed_ || !idle_.empty() || busy_ + idle_.size() < poolSize_; })) {
      error = "no connection to " + description_ + " came free";
      return nullptr;
    }
    if (closed_) {
      error = "reports store is not open";
      return nullptr;
    }
    ++busy_;
    if (!idle_.empty()) {
      PGconn* conn = idle_.back();
      idle_.pop_back();
      lock.unlock();
      // A connection lost since its last use (the database restarted) is made again.
      if (PQstatus(conn) == CONNECTION_OK) return conn;
      PQfinish(conn);
    } else {
      lock.unlock();
    }
    PGconn* conn = connect(error);
    if (!conn) {
      error = "lost " + description_ + ": " + error;
      giveBack(nullptr);
    }
    return conn;
  }

  // A connection whose link broke is dropped; the next upload makes a new one.
  void release(PGconn* conn) {
    if (conn && PQstatus(conn) != CONNECTION_OK) {
      PQfinish(conn);
      conn = nullptr;
    }
    giveBack(conn);
  }
  void giveBack(PGconn* conn) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
      if (conn && !closed_) idle_.push_back(conn);
      else if (conn) PQfinish(conn);
    }
    freed_.notify_all();
  }

  std::string resultError(PGconn* conn, const PGresult* r) const {
    const char* m = r ? PQresultErrorMessage(r) : nullptr;
    return withoutSecrets(m && *m ? m : PQerrorMessage(conn), secrets_);
  }

  std::string source_, password_;
  std::size_t poolSize_;
  std::vector<std::string> secrets_;
  std::string description_;
  StoreUse use_ = StoreUse::Receive;
  bool version0_ = false;
  std::mutex mutex_;  // guards the pool's lists only, never held during a query
  std::condition_variable freed_;
  std::vector<PGconn*> idle_;
  std::size_t busy_ = 0;
  bool closed_ = false;
};

}  // namespace

std::string describePostgresSource(const std::string& source) {
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(source.c_str(), &err);
  if (err) PQfreemem(err);
  if (!options) return "a PostgreSQL address that libpq cannot read";
  std::string user, host, port, db;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    const std::string k = o->keyword, v = o->val ? o->val : "";
    if (k == "user") user = v;
    else if (k == "host") host = v;
    else if (k == "port") port = v;
    else if (k == "dbname") db = v;
  }
  PQconninfoFree(options);
  std::string out = "postgresql://";
  if (!user.empty()) out += user + "@";
  out += host;
  if (!port.empty()) out += ":" + port;
  out += "/" + db;
  return withoutSecrets(out, secretsOf(source));
}

std::unique_ptr<ReportStore> openPostgresReportStore(const StoreSettings& settings, StoreUse use, std::string& error) {
  auto store = std::make_unique<PostgresReportStore>(settings);
  if (!store->open(use, error)) return nullptr;
  return store;
}

}  // namespace kh::reports
