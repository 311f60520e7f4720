/*
 * Builds the app around the report card on temporary storage, drives it as a user would and reads
 * back what it did. A test that wants a receiver calls serve() before makeApp(), because the
 * server's address is put into the settings there. Attempts then go into the store's database,
 * openCard() has the card average them, and the lookups read the platform's stage and log. Sent
 * reports are read from the server's own database file, which lies under the same temporary
 * folder.
 */
#include "report_fixture.h"

#include <sqlite3.h>

#include "store/grade.h"
#include "store/score_queries.h"
#include "store/sqlite_db.h"

namespace kh::test {

namespace fs = std::filesystem;

// Notes the jump and also moves the real timeline, so a test can check both. Labels passed to
// enter() come through here and are noted too.
void ReportShell::goToScreen(const std::string& label) {
  jumps.push_back(label);
  p_.timeline.gotoAndStop(label);
}

void ReportServerTest::serve(std::vector<std::string> extraArgs) {
  fs::create_directories(tmp / "served");
  DevServer::Options o;
  o.root = tmp / "served";
  o.reportsFile = (tmp / "reports.sqlite").string();
  o.extraArgs = std::move(extraArgs);
  server = std::make_unique<DevServer>(o);
  ASSERT_TRUE(server->started()) << server->error();
}

std::string ReportServerTest::reportServerAddress(const std::string& reportServer) const {
  // With no server every address refuses: the discard port has no listener.
  return !reportServer.empty() ? reportServer : server ? server->baseUrl() : "https://127.0.0.1:9";
}

void ReportTest::makeApp(const std::string& reportServer) {
  // Again: a new app on a new storage, the old one gone first.
  card.reset();
  // Users go before what they use: the card was built on the store, the shell and the platform,
  // the store on the platform's log, and the shell keeps a reference to the platform.
  store.reset();
  shell.reset();
  platform.reset();
  AppPaths paths{KAHKESHAN_APPDIR, tmp / ("storage" + std::to_string(++apps_))};
  fs::create_directories(paths.storage);
  std::string error;
  auto doc = Platform::loadDocument(paths, error);
  ASSERT_TRUE(doc) << error;
  Settings s = Settings::defaults();
  // With no server every address refuses: the discard port has no listener.
  s.content_server = s.panel_server = "https://127.0.0.1:9";
  s.report_server = reportServerAddress(reportServer);
  s.ca_file = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem";
  platform = std::make_unique<Platform>(s, paths, std::move(*doc), PlatformOptions(ClockKind::Virtual));
  shell = std::make_unique<ReportShell>(*platform);
  store = std::make_unique<ScoreStore>(platform->log, paths.appDir, paths.storage);
  store->initdb();
  // The lambda reads contentReady at each call, so a test can flip the flag after makeApp().
  card = std::make_unique<ReportCard>(
      ReportCard::Services{platform->log, platform->net, platform->settings, platform->stage, platform->binder}, *shell,
      *store, [this] { return contentReady; });
  platform->handlers.add("back_Clicked", [] {});
  card->registerHandlers(platform->handlers);
  card->bindSetups(platform->timeline);
}

// Attempts are written in the order given, since a later one for the same test id replaces the
// earlier in the average. A failed ASSERT leaves the remaining attempts unwritten, but returns
// only to the caller.
void storeAttempts(ScoreStore& store, const std::vector<std::pair<std::string, std::string>>& attempts) {
  for (const auto& [testId, score] : attempts) {
    if (auto g = gradeFromText(score)) {
      ASSERT_TRUE(store.writeGrade(testId, *g)) << testId;
      continue;
    }
    // A text that names no grade gets into the table only as a damaged database holds it:
    // the app's own insert, through a connection of its own.
    sql::Database db;
    ASSERT_TRUE(db.open(store.workingCopy(), sql::Database::Mode::ReadWrite));
    sql::Statement insert = db.prepare(kInsertAttemptSql);
    // In the order of the insert's four parameters, which SQLite numbers from 1, hence i + 1
    // below.
    const std::string values[] = {testId, store.username().value_or("null"), score, store.date().value_or("")};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(insert.bindText(i + 1, values[i]));
    ASSERT_EQ(insert.step(), sql::Statement::Step::Done) << testId;
  }
}

void ReportTest::grade(const std::vector<std::pair<std::string, std::string>>& attempts) {
  storeAttempts(*store, attempts);
}

void ReportTest::openCard() { card->open(); }

Control* ReportTest::control(const std::string& name) const {
  // "row.mark": the mark inside the row, wherever the row hangs.
  const std::size_t dot = name.find('.');
  // Every row names its marks a to d, so a mark is found through its row: "k_d_f1m.a" finds
  // k_d_f1m, then its child a. Without a dot, substr takes the whole name.
  Control* first = platform->stage.root().find(name.substr(0, dot));
  return first && dot != std::string::npos ? first->child(name.substr(dot + 1)) : first;
}

bool ReportTest::shown(const std::string& name) const {
  Control* c = control(name);
  return c && c->shownUnder(&platform->stage.root());
}

void ReportTest::tap(const std::string& name) {
  Control* c = control(name);
  ASSERT_TRUE(c) << "no control " << name;
  platform->stage.clickOn(*c);
  platform->loop.drain();
}

void ReportTest::settle() { ASSERT_TRUE(platform->loop.settle(30000)) << "still busy"; }

int ReportTest::logCount(const std::string& text) const { return static_cast<int>(platform->log.count(text)); }

std::vector<std::string> ReportServerTest::storedReports() const {
  std::vector<std::string> bodies;
  sqlite3* db = nullptr;
  const fs::path file = tmp / "reports.sqlite";
  // Opened read-only, so a missing file is not created and the result is empty. If the prepare
  // fails, st stays null and the loop is skipped.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM reports ORDER BY id", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      bodies.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  // Outside the if because SQLite usually hands back a handle even when opening fails, and that
  // one has to be closed too.
  sqlite3_close(db);
  return bodies;
}

}  // namespace kh::test
