// The player's layout numbers come from the screen document: the built document's player
// screen carries every one of them, a document without them leaves one line per missing
// number, and a player screen whose numbers are not numbers fails the document.
#include <gtest/gtest.h>

#include <string>

#include "lessons/player_layout.h"

namespace kh {
namespace {

TEST(PlayerLayout, TheBuiltDocumentCarriesEveryNumber) {
  std::string error;
  auto doc = ScreenDocument::load(std::string(KAHKESHAN_APPDIR) + "/assets/screens.json", error);
  ASSERT_TRUE(doc) << error;
  DebugLog log;
  const PlayerLayout l = readPlayerLayout(*doc, log);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  const struct {
    const char* what;
    double got, want;
  } numbers[] = {{"seekLength", l.seekLength, 722.1},
                 {"panelYWithSeekBar", l.panelYWithSeekBar, 540.8},
                 {"panelYWithoutSeekBar", l.panelYWithoutSeekBar, 650.8},
                 {"panelYLowered", l.panelYLowered, 610.8},
                 {"backYWithSeekBar", l.backYWithSeekBar, -90},
                 {"backYWithoutSeekBar", l.backYWithoutSeekBar, 18},
                 {"movieScale", l.movieScale, 1.2},
                 {"movieX", l.movieX, 20},
                 {"movieY", l.movieY, 0}};
  for (const auto& n : numbers) EXPECT_EQ(n.got, n.want) << n.what;
  // The panel the document places is the one with the seek bar, its bar as long as the knob's run.
  const PositionSpec* screen = doc->position(224);
  ASSERT_TRUE(screen);
  for (const auto& c : screen->controls)
    if (c->name() == "panel_mc") {
      EXPECT_EQ(c->y, l.panelYWithSeekBar);
      const Control* bar = c->child("prog_mc");
      ASSERT_TRUE(bar);
      EXPECT_EQ(bar->width, l.seekLength);
    }
}

TEST(PlayerLayout, MissingNumbersAreLoggedAndBadOnesFailTheDocument) {
  std::string error;
  auto doc = ScreenDocument::parse(
      R"({"positions": [{"position": 1, "label": "loader", "numbers": {"seekLength": 100}}]})", error);
  ASSERT_TRUE(doc) << error;
  DebugLog log;
  const PlayerLayout l = readPlayerLayout(*doc, log);
  EXPECT_EQ(l.seekLength, 100);
  EXPECT_EQ(log.lines().size(), 8u);
  EXPECT_TRUE(log.contains("LOG ERROR: the player screen has no number panelYLowered"));

  auto none = ScreenDocument::parse(R"({"positions": [{"position": 1, "label": "maina"}]})", error);
  ASSERT_TRUE(none) << error;
  readPlayerLayout(*none, log);
  EXPECT_TRUE(log.contains("LOG ERROR: the screen document has no player screen"));

  for (const char* bad : {R"({"positions": [{"position": 1, "numbers": {"seekLength": "long"}}]})",
                          R"({"positions": [{"position": 1, "numbers": [1, 2]}]})"}) {
    EXPECT_FALSE(ScreenDocument::parse(bad, error)) << bad;
    EXPECT_NE(error.find("position 1"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kh
