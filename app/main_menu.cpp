// The main menu's set-up on every entry to "maina".
#include "app/app_shell.h"

namespace kh {

void AppShell::setupMainMenu() {
  p_.stage.frameListeners.add("removeBgLoader", [this] { removeBgLoader(); });
  p_.timeline.stop();
  currentX = 0;
  bindClick("exit_app", "exitApp");
  initdb();
  holder = Control::make("holder", ControlKind::Container);
  p_.stage.putOnTop(holder);
}

}  // namespace kh
