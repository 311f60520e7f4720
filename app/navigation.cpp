// Moving between screens: the plain jump, the guarded jump into a lesson, the back rule
// (decided from the first two characters of the current screen label) and home.
#include "app/app_shell.h"

namespace kh {

// contract name: tarnsationfxto
void AppShell::goToScreen(const std::string& label) {
  if (!p_.timeline.gotoAndStop(label)) p_.log.trace("no screen labelled " + label);
}

void AppShell::checkStatus(int lessonId, const std::string& label) {
  if (content_.rows().opens(lessonId)) goToScreen(label);
}

void AppShell::back_Clicked() { applyBackRule(currentLabel()); }

void AppShell::onKey(KeyEvent& event) {
  if (event.key != "back") return;
  event.preventDefault();
  applyBackRule(currentLabel());
}

bool AppShell::edgeSwipeIsBack() const {
  return p_.stage.keyListeners.has("onKey") && currentLabel().rfind("ma", 0) != 0;
}

// contract name: gotobacksatage
void AppShell::applyBackRule(const std::string& label) {
  p_.system->reclaimMemory();
  if (label.size() < 2) return;
  const std::string head = label.substr(0, 2);
  if (head == "ma") {
    exitApp();
  } else if (head == "PL") {
    // "PLANET5" gives carousel position 4.
    if (label.size() >= 7 && label[6] >= '1' && label[6] <= '8') menu_.setIndex(label[6] - '1');
    p_.log.trace(std::to_string(menu_.index()));
    goToScreen("maina");
  } else if (head == "ka") {
    goToScreen("maina");
  } else if (head[0] == 'p' && head[1] >= '1' && head[1] <= '8') {
    goToScreen(std::string("PLANET") + head[1]);
  } else if (head == "k_") {
    goToScreen("karnameh");
  } else if (head == "lo") {
    player_.playerTeardown();
    goToScreen(player_.backmenu());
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
