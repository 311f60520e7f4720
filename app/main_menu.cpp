// The main menu: its entry on every arrival at "maina", the carousel's gestures, the
// links and the report card.
#include "app/main_menu.h"

#include "app/name_tables.h"
#include "catalogue/catalogue.h"

namespace kh {

namespace {
// The main menu's named handlers and fields.
const HandlerRow<MainMenu> kHandlers[] = {
    {"karnameh_Clicked", [](MainMenu& m) { m.openReportCard(); }},
    {"friendbt_Clicked", [](MainMenu& m) { m.openLink("/panel/friend"); }},
    {"helpbt_Clicked", [](MainMenu& m) { m.openLink("/panel/help"); }},
    {"sokhanbt_Clicked", [](MainMenu& m) { m.openLink("/panel/sokhan"); }},
    {"aboutbt_Clicked", [](MainMenu& m) { m.openLink("/panel/about"); }},
    {"loop", [](MainMenu& m) { m.frameTick(); }},
    {"planetdown", nullptr},
    {"planetclicked", nullptr},
    {"onSwipe", nullptr},
    {"endPlanetPress", nullptr},
};
const FieldRow<MainMenu> kFields[] = {
    {"index", [](const MainMenu& m) { return std::to_string(m.carousel().index()); }},
    {"currentX", [](const MainMenu& m) { return fieldNumber(m.carousel().position()); }},
    {"xmouse",
     [](const MainMenu& m) {
       const std::optional<double> x = m.carousel().pressX();
       return x ? fieldNumber(*x) : std::string();
     }},
};
}  // namespace

void MainMenu::enter() {
  if (hooks_.endStartup) frames_.add("removeBgLoader", hooks_.endStartup);
  timeline_.stop();
  store_.initdb();
  // One strip at a time: a strip left from an earlier entry goes first.
  carousel_.open();
  if (hooks_.entryStep) hooks_.entryStep();
  frames_.add("loop", [this] { frameTick(); });
}

void MainMenu::pressPlanet(int planet, double x) { carousel_.press(planet, x); }

void MainMenu::releasePlanet(int planet, double x) {
  const bool tap = carousel_.release(planet, x);
  if (!ready() || !tap) return;
  const Book* book = findBookByPlanet(planet);
  if (!book) return;
  const std::string label = book->screenLabel();
  leave();
  log_.trace(label);
  shell_.goToScreen(label);
}

void MainMenu::swipe(int direction) {
  // The dots tell at once where the swipe leads, while the window is still on its way.
  carousel_.swipe(direction);
  // Also when the carousel did not move: the current planet speaks again.
  sound_.play("vp" + std::to_string(carousel_.index() + 1));
}

void MainMenu::openLink(const std::string& path) {
  if (ready()) system_.openUrl(settings_.panel_server + path);
}

void MainMenu::openReportCard() {
  if (hooks_.openReportCard) hooks_.openReportCard();
}

void MainMenu::leave() {
  frames_.remove("loop");
  carousel_.close();
}

void MainMenu::registerHandlers(HandlerRegistry& h) { registerRows(h, *this, kHandlers); }

std::optional<std::string> MainMenu::field(const std::string& name) const { return readRow(*this, kFields, name); }

void MainMenu::fieldNames(std::vector<std::string>& out) const { listRows(kFields, out); }

}  // namespace kh
