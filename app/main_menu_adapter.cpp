/*
 * Keeps the strip and the dots in step with the carousel, and passes pointer events the other way.
 * A press, release or swipe calls the menu; when the carousel changes, it raises the change and
 * draw() picks the part to redraw. The stage's swipe and release listeners are attached while the
 * strip is open and removed when it closes.
 */
#include "app/main_menu_adapter.h"

#include <string>

namespace kh {

namespace {
// The buttons of "maina" and the handlers their clicks run.
struct Button {
  const char* control;
  const char* handler;
};
constexpr Button kButtons[] = {
    {"karnameh", "karnameh_Clicked"}, {"friendbt", "friendbt_Clicked"}, {"helpbt", "helpbt_Clicked"},
    {"sokhanbt", "sokhanbt_Clicked"}, {"aboutbt", "aboutbt_Clicked"},   {"exit_app", "exitApp"},
};
}  // namespace

MainMenuAdapter::MainMenuAdapter(Stage& stage, Binder& binder, const ScreenDocument& document, DebugLog& log,
                                 MainMenu& menu)
    : stage_(stage), binder_(binder), document_(document), log_(log), menu_(menu) {
  // Carousel has no call to drop a listener, so the carousel must raise no change once this
  // adapter is gone.
  menu_.carousel().onChange([this](Carousel::Change c) { draw(c); });
}

void MainMenuAdapter::bindButtons() {
  for (const Button& b : kButtons) binder_.click(b.control, b.handler);
}

void MainMenuAdapter::draw(Carousel::Change change) {
  switch (change) {
    case Carousel::Change::Opened:
      openStrip();
      break;
    case Carousel::Change::Closed:
      closeStrip();
      break;
    case Carousel::Change::Index:
      drawDots();
      break;
    case Carousel::Change::Position:
      drawPosition();
      break;
  }
}

void MainMenuAdapter::openStrip() {
  if (strip_) stage_.removeFromDisplay(strip_.get());
  strip_ = Control::make("holder", ControlKind::Container);
  stage_.putOnTop(strip_);
  // Carousel::open() puts the position back to 0 but raises only Opened, so the window and the
  // dots are drawn here.
  drawPosition();
  addPlanets();
  drawDots();
  stage_.swipeListeners.add("onSwipe", [this](int direction) { menu_.swipe(direction); });
  // A release anywhere ends the gesture, so a later release over a planet whose press was
  // elsewhere (the end of a swipe) is no tap. It runs after the released control's own
  // handlers.
  stage_.releaseListeners.add("endPlanetPress", [this](double, double) { menu_.endPlanetPress(); });
}

void MainMenuAdapter::closeStrip() {
  stage_.swipeListeners.remove("onSwipe");
  stage_.releaseListeners.remove("endPlanetPress");
  // strip_ keeps the control after it leaves the display; the next opening replaces it.
  if (strip_) stage_.removeFromDisplay(strip_.get());
}

void MainMenuAdapter::addPlanets() {
  const double w = stage_.width(), h = stage_.height();
  for (int n = 1; n <= Carousel::kPlanets; ++n) {
    const std::string name = "PLANET" + std::to_string(n);
    auto planet = document_.makeSymbol(name);
    if (!planet) {
      log_.trace("LOG ERROR: the screen document has no symbol " + name);
      // A missing symbol leaves a gap: the other planets keep their places, since x depends on n
      // alone.
      continue;
    }
    // With a width of 1000, planet 3 stands at x 2500, the middle of the window when its left edge
    // is at 2000, the target for index 2.
    planet->x = w * (n - 1) + w / 2;
    planet->y = h / 2;
    strip_->addChild(planet);
    planet->bind(PointerEventType::Press, "planetdown",
                 [this, n](const PointerEvent& e) { menu_.pressPlanet(n, e.stageX); });
    planet->bind(PointerEventType::Release, "planetclicked", [this, n](const PointerEvent& e) {
      // Without a current target the release only ends the press and can open no book.
      if (e.currentTarget) menu_.releasePlanet(n, e.stageX);
      else menu_.endPlanetPress();
    });
  }
}

void MainMenuAdapter::drawPosition() {
  if (strip_) strip_->scrollRect = Rect{menu_.carousel().position(), 0, stage_.width(), stage_.height()};
}

void MainMenuAdapter::drawDots() {
  Control* dots = stage_.root().find("carousel_dots");
  if (!dots) return;
  // Index 4 puts dot5 on frame 2 and the others on frame 1; a dot that is not found is passed
  // over.
  for (int n = 1; n <= Carousel::kPlanets; ++n)
    if (Control* dot = dots->child("dot" + std::to_string(n))) dot->frame = n == menu_.index() + 1 ? 2 : 1;
}

}  // namespace kh
