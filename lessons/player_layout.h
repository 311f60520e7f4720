// The player's layout numbers: the panel's three heights, the shared back control's two,
// the knob's run along the seek bar and where the movie and the reward stand. The studio
// writes them into the screen document's player screen ("numbers" of position "loader");
// the player reads them from there.
#pragma once
#include "platform/base/debug_log.h"
#include "platform/display/screen_document.h"

namespace kh {

struct PlayerLayout {
  double seekLength = 0;  // the knob's x runs from 0 to this
  double panelYWithSeekBar = 0;
  double panelYWithoutSeekBar = 0;
  double panelYLowered = 0;  // the toggle's lowered panel
  double backYWithSeekBar = 0;
  double backYWithoutSeekBar = 0;
  double movieScale = 1;
  double movieX = 0;
  double movieY = 0;
};

// The numbers of the document's player screen. A number the document lacks leaves one
// trace line and keeps the default above.
PlayerLayout readPlayerLayout(const ScreenDocument& document, DebugLog& log);

}  // namespace kh
