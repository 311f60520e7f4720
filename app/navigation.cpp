// Moving between screens: the plain jump, the guarded jump into a lesson, the back rule
// (decided by the kind of the current screen label, read from its first two characters)
// and home.
#include "app/app_shell.h"
#include "catalogue/screen_label.h"

namespace kh {

// contract name: tarnsationfxto
void AppShell::goToScreen(const std::string& label) {
  if (!p_.timeline.gotoAndStop(label)) p_.log.trace("no screen labelled " + label);
}

void AppShell::checkStatus(int lessonId, const std::string& label) {
  if (content_.rows().opens(lessonId)) goToScreen(label);
}

void AppShell::goBack() { applyBackRule(currentLabel()); }

void AppShell::handleKey(KeyEvent& event) {
  if (event.key != "back") return;
  event.preventDefault();
  applyBackRule(currentLabel());
}

bool AppShell::edgeSwipeIsBack() const {
  return p_.stage.keyListeners.has("onKey") && parseScreenLabel(currentLabel()).kind != ScreenKind::MainMenu;
}

// contract name: gotobacksatage
void AppShell::applyBackRule(const std::string& label) {
  p_.system->reclaimMemory();
  const ScreenLabel screen = parseScreenLabel(label);
  switch (screen.kind) {
    case ScreenKind::MainMenu:
      exitApp();
      break;
    case ScreenKind::Book:
      // "PLANET5" gives carousel position 4.
      if (screen.planet) menu_.setIndex(screen.planet - 1);
      p_.log.trace(std::to_string(menu_.index()));
      goToScreen("maina");
      break;
    case ScreenKind::ReportCard:
      goToScreen("maina");
      break;
    case ScreenKind::LessonPage:
      goToScreen("PLANET" + std::to_string(screen.planet));
      break;
    case ScreenKind::ReportPage:
      goToScreen("karnameh");
      break;
    case ScreenKind::Player:
      player_.playerTeardown();
      goToScreen(player_.backmenu());
      break;
    case ScreenKind::None:
      break;
  }
}

void AppShell::home_Clicked() {
  p_.log.trace("home clicked");
  if (currentLabel() == "loader") player_.homeTeardown();
  goToScreen("maina");
}

void AppShell::leaveMainMenu() { menu_.leave(); }

void AppShell::exitApp() { p_.system->exitApp(); }

}  // namespace kh
