// Draws the main menu onto "maina" and turns its control events into calls on the menu:
// the buttons bound to their handlers at each entry; the strip `holder` of the eight planet
// symbols seen through a window one screen wide (its scroll rectangle follows the carousel's
// position); the carousel dots (dot1 .. dot8 in carousel_dots) lighting planet index + 1;
// planet presses and releases, the stage's swipes and its releases anywhere.
#pragma once
#include <memory>

#include "app/main_menu.h"
#include "platform/base/debug_log.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"

namespace kh {

class MainMenuAdapter {
 public:
  // Listens to the menu's carousel from now on.
  MainMenuAdapter(Stage& stage, Binder& binder, const ScreenDocument& document, DebugLog& log, MainMenu& menu);

  // At each entry, before the menu's own: the report card, link and exit buttons.
  void bindButtons();

  const std::shared_ptr<Control>& strip() const { return strip_; }

 private:
  void draw(Carousel::Change change);
  // A new strip on top of the display, a strip of an earlier entry dropped first.
  void openStrip();
  void closeStrip();
  void addPlanets();
  void drawPosition();
  void drawDots();

  Stage& stage_;
  Binder& binder_;
  const ScreenDocument& document_;
  DebugLog& log_;
  MainMenu& menu_;
  std::shared_ptr<Control> strip_;  // holder
};

}  // namespace kh
