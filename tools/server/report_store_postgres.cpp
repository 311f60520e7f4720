#include "tools/server/report_store_postgres.h"

#include <libpq-fe.h>

#include <mutex>
#include <vector>

namespace kh::server {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS reports(id BIGSERIAL PRIMARY KEY, received TEXT, id1 TEXT, "
    "kar1 TEXT, grade1 TEXT, body TEXT)";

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

class PostgresReportStore final : public ReportStore {
 public:
  explicit PostgresReportStore(std::string source)
      : source_(std::move(source)), secrets_(secretsOf(source_)), description_(describePostgresSource(source_)) {}
  ~PostgresReportStore() override { close(); }

  bool open(StoreUse use, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    conn_ = PQconnectdb(source_.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      error = "cannot reach " + description_ + ": " + connectionError();
      closeLocked();
      return false;
    }
    // "already exists, skipping" and the like are not for the server's log.
    PQsetNoticeProcessor(conn_, dropNotice, nullptr);
    if (use == StoreUse::Receive && !command(kCreateTable, error)) {
      error = "cannot create the reports table: " + error;
      closeLocked();
      return false;
    }
    return true;
  }

  bool insert(const ReportRow& row, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected(error)) return false;
    if (!command("BEGIN", error)) return false;
    const std::string received = utcNow();
    const char* values[] = {received.c_str(), row.id1.c_str(), row.kar1.c_str(), row.grade1.c_str(), row.body.c_str()};
    PGresult* r = PQexecParams(conn_, "INSERT INTO reports(received, id1, kar1, grade1, body) VALUES($1,$2,$3,$4,$5)",
                               5, nullptr, values, nullptr, nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && std::string(PQcmdTuples(r)) == "1";
    if (!ok) error = resultError(r);
    PQclear(r);
    std::string ignored;
    if (ok && command("COMMIT", error)) return true;
    command("ROLLBACK", ignored);
    return false;
  }

  bool list(std::vector<StoredReport>& out, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected(error)) return false;
    PGresult* r = PQexec(conn_, "SELECT received, id1, grade1, kar1 FROM reports ORDER BY id");
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (ok) {
      auto cell = [r](int row, int col) {
        return PQgetisnull(r, row, col) ? std::string() : std::string(PQgetvalue(r, row, col));
      };
      for (int i = 0; i < PQntuples(r); ++i) out.push_back({cell(i, 0), cell(i, 1), cell(i, 2), cell(i, 3)});
    } else {
      error = resultError(r);
    }
    PQclear(r);
    return ok;
  }

  void close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
  }

  std::string describe() const override { return description_; }

 private:
  // A connection lost since the last upload (the database restarted) is made again.
  bool connected(std::string& error) {
    if (!conn_) {
      error = "reports store is not open";
      return false;
    }
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    PQreset(conn_);
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    error = "lost " + description_ + ": " + connectionError();
    return false;
  }

  bool command(const char* sql, std::string& error) {
    PGresult* r = PQexec(conn_, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) error = resultError(r);
    PQclear(r);
    return ok;
  }

  std::string resultError(const PGresult* r) const {
    const char* m = r ? PQresultErrorMessage(r) : nullptr;
    return withoutSecrets(m && *m ? m : connectionError(), secrets_);
  }
  std::string connectionError() const {
    return withoutSecrets(conn_ ? PQerrorMessage(conn_) : "out of memory", secrets_);
  }
  void closeLocked() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
  }

  std::string source_;
  std::vector<std::string> secrets_;
  std::string description_;
  std::mutex mutex_;
  PGconn* conn_ = nullptr;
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

std::unique_ptr<ReportStore> openPostgresReportStore(const std::string& source, StoreUse use, std::string& error) {
  auto store = std::make_unique<PostgresReportStore>(source);
  if (!store->open(use, error)) return nullptr;
  return store;
}

}  // namespace kh::server
