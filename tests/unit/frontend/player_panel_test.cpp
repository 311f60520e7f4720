// The player's panel at its three heights, drawn from the built screen document: with the
// seek bar (540.8) its buttons and its seek bar both show; lowered by the toggle (610.8)
// and opened without the seek bar (650.8) the seek bar lies below the stage's edge and the
// buttons still show whole. The pictures are kept in the test output folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/renderer.h"
#include "picture_checks.h"
#include "platform/display/screen_document.h"

namespace kh {
namespace {

const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";
const std::filesystem::path kOut = KAHKESHAN_TEST_OUTPUT "/frontend";

TEST(PlayerPanel, ButtonsWholeAtEveryHeightAndTheSeekBarOnlyWithIt) {
  std::string error;
  auto doc = ScreenDocument::load(kAssets / "screens.json", error);
  ASSERT_TRUE(doc) << error;
  Stage stage(doc->width, doc->height);
  ScreenPlacer placer(stage, *doc);
  placer.arrive(0, 224);
  OffscreenRenderer off(*doc, kAssets);
  ASSERT_TRUE(off.ok());
  Control* panel = stage.root().child("panel_mc");
  ASSERT_TRUE(panel);
  const Rect screen{0, 0, doc->width, doc->height};
  std::filesystem::create_directories(kOut);

  struct Height {
    double y;
    bool seekBar;
    const char* picture;
  } heights[] = {{540.8, true, "player_panel_with_seek_bar.png"},
                 {610.8, false, "player_panel_lowered.png"},
                 {650.8, false, "player_panel_without_seek_bar.png"}};
  for (const Height& h : heights) {
    SCOPED_TRACE(h.picture);
    panel->y = h.y;
    off.draw(stage);
    ASSERT_TRUE(off.savePng((kOut / h.picture).string(), error)) << error;
    const test::Picture drawn = test::snapshot(off);
    for (const char* name : {"back", "ps_bt", "ply_bt", "updnbt"}) {
      const Control* button = panel->child(name);
      ASSERT_TRUE(button) << name;
      const Rect b = button->stageBounds();
      EXPECT_LE(b.y + b.h, doc->height) << name << " is cut off at the bottom edge";
      const std::string art = button->kind() == ControlKind::Toggle ? button->art + "#1" : button->art;
      // (the panel's back is drawn from the 96-pixel art of the screens' back control)
      EXPECT_GT(test::artSeen(drawn, test::artPicture(*doc, kAssets, art), b, screen).share(), 0.95) << name;
    }
    // The seek bar: its track (see-through art) and its knob, drawn or beyond the edge.
    for (const char* name : {"prog_mc", "prog_mc.drag"}) {
      const Control* part = panel->child(name);
      ASSERT_TRUE(part) << name;
      const Rect b = part->stageBounds();
      if (h.seekBar) EXPECT_LE(b.y + b.h, doc->height) << name << " shows whole";
      else EXPECT_GE(b.y, doc->height) << name << " lies below the edge";
    }
    const Control* knob = panel->child("prog_mc.drag");
    const test::ArtSeen seen =
        test::artSeen(drawn, test::artPicture(*doc, kAssets, knob->art), knob->stageBounds(), screen);
    if (h.seekBar) EXPECT_GT(seen.share(), 0.95) << "the knob is drawn";
    else EXPECT_EQ(seen.sampled, 0) << "nothing of the knob is on the screen";
  }
}

}  // namespace
}  // namespace kh
