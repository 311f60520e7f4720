// The movie player's screen (224, "loader"): its background, the shared back control and
// the panel. The panel holds two bands: its buttons (back, pause, play, the panel toggle)
// along the top, the seek bar along the bottom. The player moves the whole panel: at
// y 540.8 both bands show; lowered by the toggle (610.8) or opened without the seek bar
// (650.8) the seek bar lies below the stage's bottom edge while the buttons stay whole.
// The screen's "numbers" are the player's layout: the panel's three heights, the shared
// back control's two, the knob's run along the seek bar and where the movies stand. The
// player reads them from the document; this file is their one source.
#include "tools/studio/studio_screens.h"

namespace kh::studio {

namespace {
constexpr double kPanelW = 824, kPanelH = 210;
constexpr double kButtonY = 14, kButton = 80;
constexpr double kSeekY = 172;         // the knob spans 162 .. 202 of the panel
constexpr double kSeekLength = 722.1;  // the knob's x runs from 0 to this
constexpr double kPanelYWithSeekBar = 540.8;
constexpr double kPanelYWithoutSeekBar = 650.8;
constexpr double kPanelYLowered = 610.8;   // the toggle's lowered panel
constexpr double kBackYWithSeekBar = -90;  // above the top edge: the panel's own back serves
constexpr double kBackYWithoutSeekBar = 18;
constexpr double kMovieScale = 1.2;  // the movie and the reward over it
constexpr double kMovieX = 20;
constexpr double kMovieY = 0;
}  // namespace

ScreenJson playerPosition() {
  Ctl seek = Ctl::container("prog_mc", {50, kSeekY, kSeekLength, 20}).withArt("seek_track");
  seek.with(Ctl::button("drag", {0, -10, 40, 40}, "seek_knob"));
  Ctl toggle = Ctl::button("updnbt", {720, kButtonY, kButton, kButton}, "updnbt");
  toggle.kind = "toggle";
  toggle.frames = 2;
  Ctl panel = Ctl::container("panel_mc", {100, kPanelYWithSeekBar, kPanelW, kPanelH}).withArt("panel_mc");
  panel.with(seek)
      .with(Ctl::button("ps_bt", {300, kButtonY, kButton, kButton}, "ps_bt"))
      .with(Ctl::button("ply_bt", {420, kButtonY, kButton, kButton}, "ply_bt"))
      .with(toggle)
      .with(Ctl::button("back", {20, kButtonY, kButton, kButton}, "back"));
  ScreenJson screen = position(224, "loader", {fullPicture("bg_player", "bg_player"), panel, backButton()});
  ScreenJson& numbers = screen["numbers"];
  numbers["seekLength"] = number(kSeekLength);
  numbers["panelYWithSeekBar"] = number(kPanelYWithSeekBar);
  numbers["panelYWithoutSeekBar"] = number(kPanelYWithoutSeekBar);
  numbers["panelYLowered"] = number(kPanelYLowered);
  numbers["backYWithSeekBar"] = number(kBackYWithSeekBar);
  numbers["backYWithoutSeekBar"] = number(kBackYWithoutSeekBar);
  numbers["movieScale"] = number(kMovieScale);
  numbers["movieX"] = number(kMovieX);
  numbers["movieY"] = number(kMovieY);
  return screen;
}

}  // namespace kh::studio
