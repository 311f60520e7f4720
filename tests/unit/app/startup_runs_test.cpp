// Start-up across several runs on the same app storage, against the real development
// server: the stored banner outlives a failed fetch, the panel server alone is not asked
// when the content server is down, and a first start without a USERS row fetches and
// keeps its own default.jpg; the banner shown is the one fetched in the run, and a stored
// copy whose end is missing is not shown.
#include <gtest/gtest.h>

#include <sstream>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "platform/base/files.h"
#include "platform/media/picture_loader.h"
#include "support/dev_server.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

struct RunResult {
  int exitCode;
  std::string output;
  std::string bannerSource;
  std::vector<std::string> log;
};

RunResult runOnce(const std::filesystem::path& storage, const std::string& contentUrl, const std::string& panelUrl,
                  const std::string& script) {
  std::ostringstream out;
  ScenarioOptions o;
  o.paths = AppPaths{KAHKESHAN_APPDIR, storage};
  o.settings = {{"content_server", contentUrl},
                {"panel_server", panelUrl},
                {"ca_file", std::string(KAHKESHAN_CERT_DIR) + "/ca.pem"}};
  o.out = &out;
  ScenarioRunner r(o);
  int rc = r.runText(script);
  RunResult run{rc, out.str(), r.app() ? r.app()->field("bannerSource").value_or("") : "", {}};
  if (r.platform()) run.log.assign(r.platform()->log.lines().begin(), r.platform()->log.lines().end());
  return run;
}

const char* kToMenu = "start\nsettle\ntick\nsettle\ntick 82\nexpect screen maina\n";

TEST(StartupRuns, FailedFetchAfterAnEarlierSuccessKeepsAndShowsTheStoredCopy) {
  test::TempDir storage;
  {
    test::DevServer server(KAHKESHAN_SAMPLE_CONTENT);
    ASSERT_TRUE(server.started()) << server.error();
    RunResult first = runOnce(storage.path(), server.baseUrl(), server.baseUrl(), kToMenu);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.bannerSource, "storage:banner/default.jpg");
  }
  std::string error;
  auto stored = files::readAll(storage / "banner/default.jpg", error);
  ASSERT_TRUE(stored) << error;

  test::DevServer failing(KAHKESHAN_SAMPLE_CONTENT,
                          {"--fault", "/panel/storage/pictures/banners/default.jpg=cut:1000"});
  ASSERT_TRUE(failing.started()) << failing.error();
  RunResult second = runOnce(storage.path(), failing.baseUrl(), failing.baseUrl(), kToMenu);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(second.bannerSource, "storage:banner/default.jpg");
  EXPECT_EQ(files::readAll(storage / "banner/default.jpg", error).value_or(""), *stored)
      << "a cut fetch never replaces the stored copy";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(storage / "banner"), {}), 1)
      << "nothing but the stored copy is left in its folder";
  bool logged = false;
  for (const auto& l : second.log) logged = logged || l.rfind("LOG ERROR: ", 0) == 0;
  EXPECT_TRUE(logged);
}

TEST(StartupRuns, TheBannerFetchedInARunIsShownAsItsFileDecodes) {
  test::TempDir storage;
  test::DevServer server(KAHKESHAN_SAMPLE_CONTENT);
  ASSERT_TRUE(server.started()) << server.error();
  std::ostringstream out;
  ScenarioOptions o;
  o.paths = AppPaths{KAHKESHAN_APPDIR, storage.path()};
  o.settings = {{"content_server", server.baseUrl()},
                {"panel_server", server.baseUrl()},
                {"ca_file", std::string(KAHKESHAN_CERT_DIR) + "/ca.pem"}};
  o.out = &out;
  ScenarioRunner r(o);
  ASSERT_EQ(r.runText("start\nsettle\ntick\nsettle\ntick\nexpect visible background\n"), 0) << out.str();
  auto shown = r.platform()->stage.root().childShared("background");
  ASSERT_TRUE(shown && shown->image);
  std::string error;
  auto stored = decodePicture(storage / "banner/default.jpg", error);
  ASSERT_TRUE(stored) << error;
  EXPECT_EQ(shown->image->width, stored->width);
  EXPECT_EQ(shown->image->height, stored->height);
  EXPECT_TRUE(shown->image->pixels == stored->pixels);
}

// The stored copy is not flushed to the device when it is fetched: a power cut may leave it
// with its end missing. Such a copy is never shown, and start-up goes on without a banner.
TEST(StartupRuns, AStoredCopyWithItsEndMissingIsNotShown) {
  test::TempDir storage;
  std::string error;
  auto whole = files::readAll(std::filesystem::path(KAHKESHAN_APPDIR) / "banner/default.jpg", error);
  ASSERT_TRUE(whole) << error;
  const std::string cut[] = {whole->substr(0, whole->size() / 2),
                             whole->substr(0, whole->size() - 64) + std::string(64, '\0')};
  for (const std::string& bytes : cut) {
    ASSERT_TRUE(files::writeAtomic(storage / "banner/default.jpg", bytes, error)) << error;
    RunResult run = runOnce(storage.path(), "https://127.0.0.1:9", "https://127.0.0.1:9",
                            "start\nsettle\ntick\nsettle\ntick\nexpect absent background\ntick 81\n"
                            "expect screen maina\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.bannerSource, "storage:banner/default.jpg");
    bool logged = false;
    for (const auto& l : run.log) logged = logged || l.rfind("LOG ERROR: banner picture: ", 0) == 0;
    EXPECT_TRUE(logged);
  }
}

TEST(StartupRuns, PanelServerUpButContentServerDownFetchesNothing) {
  test::TempDir storage;
  test::DevServer panel(KAHKESHAN_SAMPLE_CONTENT);
  ASSERT_TRUE(panel.started()) << panel.error();
  RunResult run = runOnce(storage.path(), "https://127.0.0.1:9", panel.baseUrl(), kToMenu);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(files::exists(storage / "banner/default.jpg"));
  EXPECT_EQ(run.bannerSource, "appdir:banner/default.jpg");
}

TEST(StartupRuns, EveryRowOfARunCarriesTheStartUpDate) {
  test::TempDir storage;
  RunResult run = runOnce(storage.path(), "https://127.0.0.1:9", "https://127.0.0.1:9",
                          "start\nsettle\ntick\nexpect field position 2\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ostringstream out;
  ScenarioOptions o;
  o.paths = AppPaths{KAHKESHAN_APPDIR, storage.path()};
  o.settings = {{"content_server", "https://127.0.0.1:9"}, {"panel_server", "https://127.0.0.1:9"}};
  o.out = &out;
  ScenarioRunner r(o);
  ASSERT_EQ(r.runText("start\nsettle\ntick\n"), 0) << out.str();
  AppShell& app = *r.app();
  EXPECT_TRUE(app.store().writeGrade("d_f1_i1", Grade::Four));
  r.platform()->loop.advance(3 * 3600 * 1000);  // hours later, same run
  EXPECT_TRUE(app.store().writeGrade("d_f1_i1", Grade::Two));
  app.store().readScore();
  EXPECT_EQ(app.field("d_f1_i1v").value_or("?"), "2");
  EXPECT_EQ(r.runText("expect rows \"SELECT DISTINCT Date FROM TESTS\" 1\n"
                      "expect rows \"SELECT * FROM TESTS WHERE ID='null' AND TestID='d_f1_i1'\" 2\n"),
            0)
      << out.str();
  EXPECT_EQ(r.runText("expect rows \"SELECT * FROM TESTS WHERE Date='" + app.field("mydate").value_or("?") + "'\" 2\n"),
            0)
      << out.str();
}

}  // namespace
}  // namespace kh
