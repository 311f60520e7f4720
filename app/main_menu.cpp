// The main menu: its set-up on every entry to "maina", the carousel and its controls.
#include "app/main_menu.h"

namespace kh {

namespace {
struct Link {
  const char* control;
  const char* handler;
  const char* path;
};
constexpr Link kLinks[] = {
    {"friendbt", "friendbt_Clicked", "/panel/friend"},
    {"helpbt", "helpbt_Clicked", "/panel/help"},
    {"sokhanbt", "sokhanbt_Clicked", "/panel/sokhan"},
    {"aboutbt", "aboutbt_Clicked", "/panel/about"},
};
}  // namespace

void MainMenu::setupMainMenu() {
  p_.stage.frameListeners.add("removeBgLoader", [this] { startup_.removeBgLoader(); });
  p_.timeline.stop();
  currentX_ = 0;
  p_.binder.click("karnameh", "karnameh_Clicked");
  for (const Link& l : kLinks) p_.binder.click(l.control, l.handler);
  p_.binder.click("exit_app", "exitApp");
  store_.initdb();
  // One strip at a time: a strip left from an earlier entry goes first.
  if (holder_) p_.stage.removeFromDisplay(holder_.get());
  pressedPlanet_.reset();
  holder_ = Control::make("holder", ControlKind::Container);
  p_.stage.putOnTop(holder_);
  if (content_.entryStep) content_.entryStep();
  buildStrip();
  showIndex();
  p_.stage.frameListeners.add("loop", [this] { loop(); });
  p_.stage.swipeListeners.add("onSwipe", [this](int direction) { onSwipe(direction); });
  // A release anywhere ends the gesture, so a later release over a planet whose press was
  // elsewhere (the end of a swipe) is no tap. It runs after the released control's own
  // handlers.
  p_.stage.releaseListeners.add("endPlanetPress", [this](double, double) { pressedPlanet_.reset(); });
}

void MainMenu::buildStrip() {
  const double w = p_.stage.width(), h = p_.stage.height();
  holder_->scrollRect = Rect{currentX_, 0, w, h};
  for (int n = 1; n <= kPlanets; ++n) {
    const std::string name = "PLANET" + std::to_string(n);
    auto planet = p_.document.makeSymbol(name);
    if (!planet) {
      p_.log.trace("LOG ERROR: the screen document has no symbol " + name);
      continue;
    }
    planet->x = w * (n - 1) + w / 2;
    planet->y = h / 2;
    holder_->addChild(planet);
    planet->bind(PointerEventType::Press, "planetdown", [this](const PointerEvent& e) { planetdown(e); });
    planet->bind(PointerEventType::Release, "planetclicked", [this](const PointerEvent& e) { planetclicked(e); });
  }
}

void MainMenu::showIndex() {
  Control* dots = p_.stage.root().find("carousel_dots");
  if (!dots) return;
  for (int n = 1; n <= kPlanets; ++n)
    if (Control* dot = dots->child("dot" + std::to_string(n))) dot->frame = n == index_ + 1 ? 2 : 1;
}

void MainMenu::planetdown(const PointerEvent& e) {
  xmouse_ = e.stageX;
  pressedPlanet_ = e.currentTarget ? e.currentTarget->weak_from_this() : std::weak_ptr<Control>();
}

void MainMenu::planetclicked(const PointerEvent& e) {
  const bool pressedHere = e.currentTarget && pressedPlanet_.lock().get() == e.currentTarget;
  pressedPlanet_.reset();
  if (!ready() || !pressedHere || !xmouse_ || std::abs(e.stageX - *xmouse_) >= kTapTolerance) return;
  const std::string name = e.currentTarget->name();
  leave();
  p_.log.trace(name);
  shell_.goToScreen(name);
}

void MainMenu::loop() {
  const double w = p_.stage.width(), h = p_.stage.height();
  const double target = index_ * w;
  currentX_ = currentX_ + (target - currentX_) * kEasing;
  if (holder_) holder_->scrollRect = Rect{currentX_, 0, w, h};
}

void MainMenu::onSwipe(int direction) {
  if (direction == 1 && index_ > 0) --index_;
  else if (direction == -1 && index_ < kPlanets - 1) ++index_;
  // The dots tell at once where the swipe leads, while the window is still on its way.
  showIndex();
  // Also when the carousel did not move: the current planet speaks again.
  p_.sound->play("vp" + std::to_string(index_ + 1));
}

void MainMenu::openLink(const std::string& path) {
  if (ready()) p_.system->openUrl(p_.settings.panel_server + path);
}

void MainMenu::karnameh_Clicked() { report_.calkarnameh(); }

void MainMenu::leave() {
  p_.stage.frameListeners.remove("loop");
  p_.stage.swipeListeners.remove("onSwipe");
  p_.stage.releaseListeners.remove("endPlanetPress");
  pressedPlanet_.reset();
  if (holder_) p_.stage.removeFromDisplay(holder_.get());
}

void MainMenu::registerHandlers(HandlerRegistry& h) {
  for (const Link& l : kLinks) {
    const std::string path = l.path;
    h.add(l.handler, [this, path] { openLink(path); });
  }
  h.add("karnameh_Clicked", [this] { karnameh_Clicked(); });
  h.add("loop", [this] { loop(); });
  h.declare("planetdown");
  h.declare("planetclicked");
  h.declare("onSwipe");
  h.declare("endPlanetPress");
}

std::optional<std::string> MainMenu::field(const std::string& name) const {
  if (name == "index") return std::to_string(index_);
  if (name == "currentX") return fieldNumber(currentX_);
  if (name == "xmouse") return xmouse_ ? fieldNumber(*xmouse_) : std::string();
  return std::nullopt;
}

void MainMenu::fieldNames(std::vector<std::string>& out) const {
  for (const char* n : {"index", "currentX", "xmouse"}) out.emplace_back(n);
}

}  // namespace kh
