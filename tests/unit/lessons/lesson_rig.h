// The headless app on the virtual clock with the studio's real olum lesson 2 and reward
// movies unpacked into app storage, standing on "p5_2", reached as a pupil gets there:
// the carousel swiped to planet 5, its tap, the lesson's tile. Servers are unreachable;
// nothing here needs them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "platform/archive/zip_install.h"
#include "support/temp_dir.h"

namespace kh::test {

inline const std::filesystem::path kSampleContent = std::filesystem::path(KAHKESHAN_SAMPLE_CONTENT) / "korvane/zir04";

struct LessonRig {
  TempDir storage{"kh-lessons"};
  std::ostringstream out;
  std::unique_ptr<ScenarioRunner> runner;

  struct Options {
    bool rewards = true;  // the start-up package with the 19 reward movies (else its folder, empty)
    std::vector<std::pair<std::string, std::string>> settings;
  };

  LessonRig() : LessonRig(Options{}) {}
  explicit LessonRig(const Options& options) {
    install("olum/f2.zip", "norvik/zir04/olum");
    if (options.rewards) install("tashvigh.zip", "norvik/zir04");
    else std::filesystem::create_directories(storage / "norvik/zir04/tashvigh");
    std::filesystem::create_directories(storage / "norvik/zir04/tizer");
    ScenarioOptions o;
    o.paths = AppPaths{KAHKESHAN_APPDIR, storage.path()};
    o.settings = {{"content_server", "https://127.0.0.1:9"}, {"panel_server", "https://127.0.0.1:9"}};
    for (const auto& s : options.settings) o.settings.push_back(s);
    o.out = &out;
    runner = std::make_unique<ScenarioRunner>(o);
    EXPECT_EQ(run("start\nsettle\ntick\nsettle\ntick 82\nexpect screen maina\nswipe left\nswipe left\nswipe left\n"
                  "swipe left\ntick 60\ntap PLANET5\ntap o_f2\nexpect screen p5_2\n"),
              0)
        << out.str();
  }
  void install(const std::string& zip, const std::string& into) {
    ZipInstallJob job(kSampleContent / zip, storage / into);
    ASSERT_TRUE(job.run().ok) << zip << ": " << job.result().error.reason;
  }
  int run(const std::string& script) { return runner->runText(script); }
  AppShell& app() { return *runner->app(); }
  Platform& platform() { return *runner->platform(); }
  std::string field(const std::string& name) { return app().field(name).value_or("<none>"); }
  std::size_t logCount(const std::string& text) { return platform().log.count(text); }
};

}  // namespace kh::test
