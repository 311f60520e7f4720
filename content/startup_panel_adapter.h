// The main menu's content panel `content` (bar `content_prog`, text `content_txt`) on the
// display: the only code that touches it. Each change of the panel (content/startup_panel.h)
// is drawn, the parts that moved only, while the main menu is shown; otherwise skipped.
#pragma once
#include "content/startup_panel.h"
#include "platform/display/display.h"

namespace kh {

class StartupPanelAdapter {
 public:
  // Draws every change of panel from now on.
  StartupPanelAdapter(Stage& stage, StartupPanel& panel);
  void draw(const StartupPanel& panel, StartupPanel::Change change);

 private:
  Stage& stage_;
};

}  // namespace kh
