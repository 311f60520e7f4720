// A store written by the first layout (the table reports of texts, made and filled with the
// exact statements the receiver used before) is migrated in place when receivers start:
// several at once migrate it once, every row is kept with its time, and both programs list
// it as before; new uploads follow the old ones.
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

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The first layout, made and filled with the statements the receiver used (its parameters
// written as literals), through the standard shell of each database.
std::string oldLayoutScript(bool postgres) {
  std::string sql = postgres ? "CREATE TABLE IF NOT EXISTS reports(id BIGSERIAL PRIMARY KEY, received TEXT, id1 TEXT, "
                               "kar1 TEXT, grade1 TEXT, body TEXT);"
                             : "CREATE TABLE IF NOT EXISTS reports(id INTEGER PRIMARY KEY, received TEXT, id1 TEXT, "
                               "kar1 TEXT, grade1 TEXT, body TEXT);";
  for (const OldRow& r : oldRows())
    sql += "INSERT INTO reports(received, id1, kar1, grade1, body) VALUES(" + quoted(r.received) + "," + quoted(r.id1) +
           "," + quoted(r.kar1) + "," + quoted(r.grade1) + "," + quoted(r.body) + ");";
  return sql;
}

// Runs SQL on the store with its standard shell; what it printed (one value a line).
CommandResult onStore(StoreKind kind, const std::string& source, const std::string& sql) {
  if (kind == StoreKind::Sqlite) return runProgram({"/usr/bin/sqlite3", source, sql});
  return runProgram({"/usr/bin/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", source, "-c", sql});
}

std::string queryStore(StoreKind kind, const std::string& source, const std::string& sql) {
  const CommandResult r = onStore(kind, source, sql);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.substr(0, r.out.find('\n'));
}

TEST_P(ReportsTest, AStoreOfTheFirstLayoutIsMigratedOnceInPlace) {
  const CommandResult written = onStore(GetParam(), source(), oldLayoutScript(GetParam() == StoreKind::Postgres));
  ASSERT_EQ(written.status, 0) << written.err;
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
