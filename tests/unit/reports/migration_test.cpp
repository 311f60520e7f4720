// A store written by the first layout (the table reports of texts, made and filled with the
// exact statements the receiver used before) is migrated in place when receivers start:
// several at once migrate it once, every row is kept with its time, and both programs list
// it as before; new uploads follow the old ones.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <thread>

#include "reports_fixture.h"

namespace kh::test {
namespace {

struct OldRow {
  std::string received, id1, kar1, grade1, body;
};

std::vector<OldRow> oldRows() {
  std::string second = marksList('4'), third = marksList('0');
  second[0] = '1';
  third[170] = '3';
  return {
      {"2024-05-01T10:00:00Z", "7712", marksList('2'), "zir04", formBody("7712", marksList('2'))},
      {"2024-05-02T11:30:05Z", "null", second, "zir04", formBody("null", second)},
      {"2024-05-03T08:01:59Z", "علی", third, "zir04", formBody("علی", third)},
  };
}

std::vector<std::string> expectedLines() {
  std::vector<std::string> lines;
  for (const OldRow& r : oldRows()) lines.push_back(r.received + "\t" + r.id1 + "\t" + r.grade1 + "\t" + r.kar1);
  return lines;
}

// The first layout, as the receiver made and filled it.
void writeOldSqliteStore(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS reports(id INTEGER PRIMARY KEY, received TEXT, id1 TEXT, "
                         "kar1 TEXT, grade1 TEXT, body TEXT)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const OldRow& r : oldRows()) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO reports(received, id1, kar1, grade1, body) VALUES(?,?,?,?,?)", -1,
                                 &st, nullptr),
              SQLITE_OK);
    const std::string* values[] = {&r.received, &r.id1, &r.kar1, &r.grade1, &r.body};
    for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, values[i]->c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

void writeOldPostgresStore(const std::string& address) {
  PGconn* conn = PQconnectdb(address.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PQclear(PQexec(conn,
                 "CREATE TABLE IF NOT EXISTS reports(id BIGSERIAL PRIMARY KEY, received TEXT, id1 TEXT, "
                 "kar1 TEXT, grade1 TEXT, body TEXT)"));
  for (const OldRow& r : oldRows()) {
    const char* values[] = {r.received.c_str(), r.id1.c_str(), r.kar1.c_str(), r.grade1.c_str(), r.body.c_str()};
    PGresult* res = PQexecParams(conn, "INSERT INTO reports(received, id1, kar1, grade1, body) VALUES($1,$2,$3,$4,$5)",
                                 5, nullptr, values, nullptr, nullptr, 0);
    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQresultErrorMessage(res);
    PQclear(res);
  }
  PQfinish(conn);
}

// One value of a query on the store.
std::string queryStore(StoreKind kind, const std::string& source, const std::string& sql) {
  std::string value;
  if (kind == StoreKind::Sqlite) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
  } else {
    PGconn* conn = PQconnectdb(source.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) value = PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(conn);
  }
  return value;
}

TEST_P(ReportsTest, AStoreOfTheFirstLayoutIsMigratedOnceInPlace) {
  if (GetParam() == StoreKind::Sqlite) writeOldSqliteStore(source());
  else writeOldPostgresStore(source());
  if (HasFatalFailure()) return;
  // Read as it is before any receiver opened it, by both programs.
  EXPECT_EQ(listed(), expectedLines());
  EXPECT_EQ(runProgram({KAHKESHAN_SERVER_BIN, "--list-reports", source()}).out,
            runProgram({reportsBinary(), "--list-reports", source()}).out);

  // Four receivers start at once on it.
  std::vector<std::unique_ptr<ReportsService>> receivers(4);
  std::vector<std::thread> starting;
  for (std::size_t i = 0; i < receivers.size(); ++i)
    starting.emplace_back([&, i] {
      receivers[i] = std::make_unique<ReportsService>(std::vector<std::string>{"--store", source(), "--port", "0"},
                                                      tmp / ("reports" + std::to_string(i) + ".log"));
    });
  for (std::thread& t : starting) t.join();
  for (const auto& r : receivers) ASSERT_TRUE(r->started()) << r->error();

  EXPECT_EQ(listed(), expectedLines());
  EXPECT_EQ(queryStore(GetParam(), source(), "SELECT count(*) || ':' || max(version) FROM report_schema"), "1:1");
  EXPECT_EQ(queryStore(GetParam(), source(), "SELECT count(*) FROM reports_v0"), "3");
  EXPECT_EQ(queryStore(GetParam(), source(),
                       GetParam() == StoreKind::Sqlite
                           ? "SELECT count(*) FROM upload_marks WHERE upload_id = 2 AND position = 0 AND mark = 1"
                           : "SELECT count(*) FROM uploads WHERE id = 2 AND marks[1] = 1 AND marks[2] = 4"),
            "1");

  ASSERT_EQ(exchange(receivers[2]->port(), formRequest(formBody("new", marksList('1')))), 200);
  receivers.clear();
  // A receiver started again finds the layout made.
  ASSERT_TRUE(startService()->started());
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expectedLines());
  EXPECT_EQ(lines[3].substr(lines[3].find('\t')), "\tnew\tzir04\t" + marksList('1'));
}

}  // namespace
}  // namespace kh::test
