// Packages that survive a bad link, as the pupil sees them: a lesson cut part way shows the
// failure message and Missing as before, and the next tap continues it from its part file
// with a range, also after the app was restarted (the start-up sweep keeps the part file);
// a start-up package that stalls shows the panel's failure text and waits for a network
// change, and one cut part way is continued after it.
#include "content/content_texts.h"
#include "content_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

class PackageResumeTest : public ContentTest {
 protected:
  // The app ends and starts again on the same storage and server.
  void restart() {
    content.reset();
    shell.reset();
    platform.reset();
    makeApp();
  }
  void enterMenu() {
    enter("maina");
    content->startup().mainMenuStep();
  }
};

class LessonResume : public PackageResumeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LessonResume, ACutLessonContinuesOnTheNextTap) {
  const std::string path = "/korvane/zir04/olum/f2.zip";
  serveSample(path);
  const auto half = fs::file_size(served(path.substr(1))) / 2;
  serve({"--fault", path + "=cut:" + std::to_string(half) + "@1"});
  makeApp();
  enter("PLANET5");
  tap("dl_412");
  settle();
  expectFailedRow("412");
  const std::vector<std::string> kept = {"norvik/zir04/olum/f2.zip.part", "norvik/zir04/olum/f2.zip.part.validator"};
  EXPECT_EQ(leftovers(storage()), kept);
  EXPECT_EQ(fs::file_size(contentRoot("olum/f2.zip.part")), half);

  if (GetParam()) {
    restart();
    fs::create_directories(contentRoot("tashvigh"));
    fs::create_directories(contentRoot("tizer"));
    writeBytes(contentRoot("olum/f2.zip.dl9.part-AbCdEf"), "a fresh part file of a run cut off");
    enterMenu();  // the start-up sweep
    EXPECT_EQ(leftovers(storage()), kept) << "the sweep keeps the part file to be continued";
  }
  enter("PLANET5");
  EXPECT_TRUE(shown("dl_412")) << "a part file is never a present lesson";
  tap("dl_412");
  settle();
  EXPECT_FALSE(shown("dl_412"));
  EXPECT_FALSE(shown("prog_412"));
  EXPECT_TRUE(fs::exists(contentRoot("olum/f2/o_f2_a1.kmv")));
  EXPECT_EQ(server->answersTo(path, 2), (std::vector<std::string>{"200", "206"}));
  EXPECT_TRUE(platform->log.contains("resumed f2.zip from byte " + std::to_string(half)));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
  tap("o_f2");
  EXPECT_EQ(platform->timeline.currentLabel(), "p5_2");
}

INSTANTIATE_TEST_SUITE_P(Content, LessonResume, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "after_a_restart" : "in_the_same_run"); });

TEST_F(PackageResumeTest, AStalledStartupPackageWaitsForANetworkChangeAndACutOneIsContinued) {
  serveSample("/korvane/zir04/tashvigh.zip");
  serveSample("/korvane/zir04/tizer.zip");
  const auto cut = fs::file_size(served("korvane/zir04/tizer.zip")) / 3;
  // tashvigh's first answer sends nothing for 10 s, tizer's first one is cut.
  serve({"--fault", "/korvane/zir04/tashvigh.zip=delay:10000@1", "--fault",
         "/korvane/zir04/tizer.zip=cut:" + std::to_string(cut) + "@1"});
  makeApp();
  platform->net.setStallTimeoutMs(1000);  // the landed 30 s, short for the test
  // The network goes and comes back: two changes (the first one's try fails at once).
  auto networkChange = [&] {
    platform->net.setOnline(false);
    platform->loop.drain();
    platform->net.setOnline(true);
    platform->loop.drain();
  };
  enterMenu();
  settle();
  ASSERT_TRUE(shown("content"));
  EXPECT_EQ(control("content_txt")->text, panelFailedText());
  EXPECT_TRUE(platform->log.contains("LOG ERROR: timed out"));
  // No retry of its own: the panel waits.
  platform->loop.advance(120000);
  settle();
  EXPECT_EQ(control("content_txt")->text, panelFailedText());
  EXPECT_EQ(logCount("LOG ERROR: "), 1);
  EXPECT_EQ(content->startup().inFlight(), 0u);

  networkChange();  // tashvigh whole, then tizer cut
  settle();
  EXPECT_TRUE(fs::is_directory(contentRoot("tashvigh")));
  EXPECT_EQ(control("content_txt")->text, panelFailedText());
  EXPECT_EQ(fs::file_size(contentRoot("tizer.zip.part")), cut);
  EXPECT_EQ(content->field("contentReady"), std::optional<std::string>("false"));

  networkChange();
  settle();
  EXPECT_EQ(content->field("contentReady"), std::optional<std::string>("true"));
  EXPECT_FALSE(shown("content"));
  EXPECT_EQ(server->answersTo("/korvane/zir04/tizer.zip", 2), (std::vector<std::string>{"200", "206"}));
  EXPECT_TRUE(platform->log.contains("resumed tizer.zip from byte " + std::to_string(cut)));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kh::test
