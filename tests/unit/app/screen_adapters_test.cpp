// The main menu's and the start-up's screen adapters on the real screen document: the
// strip, its planets and the dots drawn from the carousel, the strip and its listeners
// dropped on leaving; the banner put under the percentage and the progress animation, the
// percentage written and all three taken away.
#include <gtest/gtest.h>

#include "app/app_shell.h"
#include "offline_platform.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

struct ScreenAdapters : ::testing::Test {
  // Declared first and so destroyed last, after the app and the platform that use the folder.
  test::TempDir storage{"kh-adapters"};
  std::unique_ptr<Platform> platform;
  std::unique_ptr<AppShell> app;

  void SetUp() override {
    platform = test::offlinePlatform(storage.path());
    ASSERT_TRUE(platform);
    app = std::make_unique<AppShell>(*platform);
  }

  Stage& stage() { return platform->stage; }
  // Returns the number of the lit dot from 1 to 8, 0 when none is lit, and -1 when the dots are
  // missing or more than one is lit. A dot is lit when it shows frame 2; once lit is -1 it stays
  // so, because -1 counts as true.
  int litDot() {
    Control* dots = stage().root().find("carousel_dots");
    if (!dots) return -1;
    int lit = 0;
    for (int n = 1; n <= 8; ++n)
      if (dots->child("dot" + std::to_string(n))->frame == 2) lit = lit ? -1 : n;
    return lit;
  }
};

TEST_F(ScreenAdapters, TheStripAndTheDotsFollowTheCarousel) {
  // Set before the screen is entered, so the strip and the dots have to pick up an index they were
  // never notified of.
  app->mainMenu().setIndex(3);
  ASSERT_TRUE(platform->timeline.gotoAndStop("maina"));
  const std::shared_ptr<Control>& strip = app->mainMenuScreen().strip();
  ASSERT_TRUE(strip);
  EXPECT_TRUE(stage().onDisplay(strip.get()));
  ASSERT_EQ(strip->children().size(), 8u);
  for (int n = 1; n <= 8; ++n) {
    const Control& planet = *strip->children()[n - 1];
    EXPECT_EQ(planet.name(), "PLANET" + std::to_string(n));
    // Each planet stands in the middle of a slot one stage wide: with a width of 1024, planet 1 is
    // at 512 and planet 2 at 1536.
    EXPECT_EQ(planet.x, stage().width() * (n - 1) + stage().width() / 2);
    EXPECT_TRUE(planet.hasHandler(PointerEventType::Press, "planetdown"));
    EXPECT_TRUE(planet.hasHandler(PointerEventType::Release, "planetclicked"));
  }
  // Dots count from 1 and the index from 0, so index 3 lights dot 4.
  EXPECT_EQ(litDot(), 4);
  // The window starts at 0 even though the index is 3, and moves only as frames pass.
  EXPECT_EQ(strip->scrollRect->x, 0);
  stage().swipe(-1);
  EXPECT_EQ(litDot(), 5) << "the dots move at once";
  stage().frame();
  EXPECT_DOUBLE_EQ(strip->scrollRect->x, app->mainMenu().carousel().position());
  EXPECT_GT(strip->scrollRect->x, 0);
  // Leaving has to drop the listeners along with the strip, or swipes and frames on other screens
  // would still reach the main menu.
  app->mainMenu().leave();
  EXPECT_FALSE(stage().onDisplay(strip.get()));
  EXPECT_FALSE(stage().swipeListeners.has("onSwipe"));
  EXPECT_FALSE(stage().releaseListeners.has("endPlanetPress"));
  EXPECT_FALSE(stage().frameListeners.has("loop"));
}

TEST_F(ScreenAdapters, EachEntryPutsUpOneNewStrip) {
  ASSERT_TRUE(platform->timeline.gotoAndStop("maina"));
  // A copy and not a reference, since the second entry replaces the pointer that strip() refers
  // to. The copy also keeps the first strip alive, so the new one cannot reuse its address and
  // compare equal.
  const std::shared_ptr<Control> first = app->mainMenuScreen().strip();
  ASSERT_TRUE(platform->timeline.gotoAndStop("maina"));
  const std::shared_ptr<Control>& second = app->mainMenuScreen().strip();
  EXPECT_NE(first, second);
  EXPECT_FALSE(stage().onDisplay(first.get()));
  EXPECT_TRUE(stage().onDisplay(second.get()));
}

TEST_F(ScreenAdapters, TheBannerGoesUnderThePercentageAndAllThreeLeaveTogether) {
  ASSERT_TRUE(platform->timeline.gotoAndStop(2));
  StartupProgress& progress = app->startup().progress();
  EXPECT_EQ(progress.step(), StartupStep::Loading);
  auto picture = std::make_shared<Image>();
  picture->width = 640;
  picture->height = 480;
  // One value for each pixel, 640 * 480 = 307200, so that the buffer matches the size given above.
  picture->pixels.assign(640 * 480, 0xff000000u);
  progress.showBanner(picture);
  const std::shared_ptr<Control>& background = app->startupScreen().background();
  ASSERT_TRUE(background);
  EXPECT_EQ(background->width, 640);
  EXPECT_EQ(background->height, 480);
  EXPECT_FALSE(background->interactive);
  const auto& top = stage().root().children();
  // size() is unsigned, so with fewer than three children the index size() - 3 would wrap round to
  // a huge number.
  ASSERT_GE(top.size(), 3u);
  // Later children lie on top, so third from the end is just below the percentage and the progress
  // animation.
  EXPECT_EQ(top[top.size() - 3], background);
  EXPECT_EQ(top[top.size() - 2]->name(), "loader_txt");
  EXPECT_EQ(top[top.size() - 1]->name(), "loadprogress");
  // This pointer is used only before removeBanner, which takes the control off the stage.
  Control* text = stage().root().child("loader_txt");
  progress.setPercent(42);
  EXPECT_EQ(text->text, "42%");
  app->startup().removeBanner();
  EXPECT_EQ(progress.step(), StartupStep::Done);
  for (const char* name : {"background", "loader_txt", "loadprogress"})
    EXPECT_FALSE(stage().root().child(name)) << name;
}

}  // namespace
}  // namespace kh
