/*
 * Builds the report's models in dependency order and tears them down in reverse; makeModels has to
 * run before grade or compute, which dereference what it creates.
 */
#include "report_model_fixture.h"

#include <filesystem>

namespace kh::test {

namespace fs = std::filesystem;

ReportModelTest::~ReportModelTest() { drop(); }

void ReportModelTest::drop() {
  upload.reset();
  averages.reset();
  store.reset();
  // The loop outlives the network, so it must drop its pointer before the network is destroyed.
  loop.setIoSource(nullptr);
  net.reset();
  log.reset();
}

void ReportModelTest::makeModels(const std::string& reportServer) {
  // Again: new models on a new storage, the old ones gone first.
  drop();
  // Incremented before use: the first call gets models1, the next models2, so a test's stores
  // never share a directory.
  const fs::path storage = tmp / ("models" + std::to_string(++models_));
  fs::create_directories(storage);
  log = std::make_unique<DebugLog>();
  settings = Settings::defaults();
  settings.report_server = reportServerAddress(reportServer);
  Network::Options o;
  o.caFile = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem";
  net = std::make_unique<Network>(loop, o);
  loop.setIoSource(net.get());
  store = std::make_unique<ScoreStore>(*log, KAHKESHAN_APPDIR, storage);
  store->initdb();
  averages = std::make_unique<LessonAverages>(*log);
  upload = std::make_unique<ReportUpload>(*net, *log, settings, *averages, *store);
}

void ReportModelTest::grade(const std::vector<std::pair<std::string, std::string>>& attempts) {
  storeAttempts(*store, attempts);
}

void ReportModelTest::compute() {
  store->readScore();
  averages->compute(*store);
}

// A failed ASSERT returns from settle alone; the calling test carries on.
void ReportModelTest::settle() { ASSERT_TRUE(loop.settle(30000)) << "still busy"; }

}  // namespace kh::test
