// The scenario runner as a test tool: strict field names, wiring defects, a settle that runs
// out of time, read-only row counts, and every name the app answers to.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "support/dev_server.h"
#include "support/temp_dir.h"
#include "support/wiring_defects.h"

namespace kh {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int code;
  std::string out;
};

// Runs one script on a runner of its own and returns its code with everything it wrote. The
// default servers are filled in only when no settings are given; the lists are not merged, so a
// caller that passes any setting must pass all it needs.
RunResult run(const std::string& script, const fs::path& appDir = KAHKESHAN_APPDIR,
              std::vector<std::pair<std::string, std::string>> settings = {}) {
  std::ostringstream out;
  ScenarioOptions o;
  o.paths.appDir = appDir;
  if (settings.empty()) settings = {{"content_server", "https://127.0.0.1:9"}, {"panel_server", "https://127.0.0.1:9"}};
  o.settings = std::move(settings);
  o.out = &out;
  // The options hold a pointer to out, so the stream is declared before the runner and outlives
  // it.
  ScenarioRunner r(o);
  // Braces evaluate their items from left to right, so the script has finished before its output
  // is copied. The order of the two fields in RunResult matters for this.
  return {r.runText(script), out.str()};
}

const char* kToMenu = "start\nsettle\ntick\nsettle\ntick 82\nexpect screen maina\n";

TEST(ScenarioFields, OnlyNamesThatExistAreAnswered) {
  struct Case {
    const char* line;
    bool holds;
    const char* why;  // part of the failure line
  } cases[] = {
      {"expect field o_f2_i1v \"\"", true, ""},                      // an exercise with no score yet
      {"expect field o_f4_az2v \"\"", true, ""},                     // an az item's slot
      {"expect field o_f9_i9v \"\"", false, "no field 'o_f9_i9v'"},  // no exercise has it
      {"expect field o_1 411", true, ""},
      {"expect field qu_17 4617", true, ""},
      {"expect field o_14 4114", false, "no field 'o_14'"},  // olum has no lesson 14
      {"expect field index 0", true, ""},
      {"expect field timedone 0", true, ""},
      {"expect field nosuchfield \"\"", false, "no field 'nosuchfield'"},
  };
  for (const Case& c : cases) {
    // Each case starts the app anew, so no case depends on what an earlier line did.
    RunResult r = run(std::string(kToMenu) + c.line + "\n");
    EXPECT_EQ(r.code, c.holds ? 0 : 1) << c.line << "\n" << r.out;
    if (!c.holds) {
      EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    }
  }
}

TEST(ScenarioFields, NamesListsHandlersFieldsAndEveryScoreSlotOnceSorted) {
  AppPaths paths{KAHKESHAN_APPDIR, fs::temp_directory_path()};
  std::string error;
  auto doc = Platform::loadDocument(paths, error);
  ASSERT_TRUE(doc) << error;
  Platform platform(Settings::defaults(), paths, std::move(*doc), PlatformOptions(ClockKind::Virtual));
  AppShell app(platform);
  std::vector<std::string> names = app.names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Equal names are sure to be neighbours only in a sorted list, so this relies on the check
  // above, as do the binary searches below.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const char* n : {"back_Clicked", "home_Clicked", "exitApp", "initdb", "timerListener", "index", "currentX",
                        "banner", "o_1", "mo_22", "o_f2_i1v", "r_f5_i28v", "backmenu", "myresult"})
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(n))) << n;
  // Slots are recognised by their shape, a final v and an _f further in: o_f2_i1v and r_f5_i28v
  // count, o_1 and banner do not.
  const auto slots = std::count_if(names.begin(), names.end(), [](const std::string& n) {
    return n.size() > 1 && n.back() == 'v' && n.find("_f") != std::string::npos;
  });
  // 287 slots in total; adding or removing an exercise or an az item changes this number.
  EXPECT_EQ(slots, 278 + 9) << "one slot per exercise and az item";
}

// A screen document that lost a control the code binds: the run fails at that line.
TEST(ScenarioDefects, ABindingToAMissingControlFailsTheRun) {
  test::TempDir dir("kh-appdir");
  // The whole directory is copied so that the edit below leaves the build's own files, which other
  // tests load, unchanged.
  fs::copy(KAHKESHAN_APPDIR, dir.path(), fs::copy_options::recursive);
  const fs::path docFile = dir / "assets/screens.json";
  nlohmann::json doc;
  std::ifstream(docFile) >> doc;
  for (auto& position : doc["positions"]) {
    if (position.value("label", "") != "maina") continue;
    auto& controls = position["controls"];
    // The name is looked up on a const json object, which requires the key to exist, so every
    // control of maina must have a name.
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                  [](const nlohmann::json& c) { return c["name"] == "exit_app"; }),
                   controls.end());
  }
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // run loads it.
  std::ofstream(docFile) << doc.dump();
  // The allowance is reset to 0 when a test starts, so it has to be set inside the test. It is
  // compared for equality: no defect at all would fail the test just as two would.
  test::allowWiringDefects(1);
  RunResult r = run(kToMenu, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("wiring defect: no control 'exit_app'"), std::string::npos) << r.out;
}

// A document whose timeline claims 2^31 - 1 positions once held start-up in a loop over all
// of them; now the document fails to load, with its line, before anything starts.
TEST(ScenarioDefects, ADocumentWithNumbersOutOfBoundsFailsTheStartWithItsLine) {
  test::TempDir dir("kh-appdir");
  fs::copy(KAHKESHAN_APPDIR, dir.path(), fs::copy_options::recursive);
  const fs::path docFile = dir / "assets/screens.json";
  nlohmann::json doc;
  std::ifstream(docFile) >> doc;
  // The largest 32-bit signed value: a whole number like any other, refused for lying above
  // 100000.
  doc["totalPositions"] = 2147483647;
  std::ofstream(docFile) << doc.dump();
  RunResult r = run(kToMenu, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("'totalPositions' is 2147483647, not a whole number from 1 to 100000"), std::string::npos)
      << r.out;
}

TEST(ScenarioClock, ASettleThatRunsOutOfTimeFailsItsLine) {
  // The 2000 ms delay is far beyond the 100 ms the script gives settle, so the work cannot be done
  // in time.
  test::DevServer server(KAHKESHAN_SAMPLE_CONTENT, {"--fault", "/=delay:2000"});
  ASSERT_TRUE(server.started()) << server.error();
  RunResult r =
      run("start\nsettle 100\n", KAHKESHAN_APPDIR,
          {{"content_server", server.baseUrl()}, {"panel_server", server.baseUrl()}, {"ca_file", server.caFile()}});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("FAIL 2: settle: still busy after 100 ms"), std::string::npos) << r.out;
}

TEST(ScenarioRows, RowCountsNeverWriteTheDatabase) {
  test::TempDir storage("kh-rows");
  std::ostringstream out;
  ScenarioOptions o;
  o.paths = AppPaths{KAHKESHAN_APPDIR, storage.path()};
  o.settings = {{"content_server", "https://127.0.0.1:9"}, {"panel_server", "https://127.0.0.1:9"}};
  o.out = &out;
  ScenarioRunner r(o);
  // Starts the app once; the later scripts have no start line and go on with the same runner and
  // database.
  ASSERT_EQ(r.runText("start\nsettle\ntick\n"), 0) << out.str();
  // Gives the table one row, so that a DELETE that got through would change the final count.
  ASSERT_TRUE(r.app()->store().writeGrade("o_f2_i1", Grade::Three));
  // The statement is refused because it would write, which fails the line, and the SELECT below
  // must still find its one row.
  EXPECT_EQ(r.runText("expect rows \"DELETE FROM TESTS\" 0\n"), 1);
  EXPECT_NE(out.str().find("readonly"), std::string::npos) << out.str();
  // out gathers the text of all three scripts, so a failure here also shows the earlier messages.
  EXPECT_EQ(r.runText("expect rows \"SELECT * FROM TESTS\" 1\n"), 0) << out.str();
}

TEST(ScenarioRunnerUsage, EveryVerbAndExpectationHasAUsageLine) {
  const std::string usage = ScenarioRunner::usage();
  for (const char* v : {"start", "tick", "wait", "settle", "tap", "press", "release", "drag", "swipe", "key", "net",
                        "movie", "screenshot", "dump", "expect screen", "expect field", "expect rows"})
    EXPECT_NE(usage.find(v), std::string::npos) << v;
  RunResult r = run("frobnicate 3\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("unknown command 'frobnicate'"), std::string::npos);
  // The value is left out on purpose: a known expectation with too few words is answered with its
  // own usage line.
  r = run("start\nexpect field index\n");
  EXPECT_NE(r.out.find("usage: expect field NAME VALUE"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kh
