// Set-ups of screens whose own behaviour is built by their subsystems: each binds its
// back control so the back rule works on every screen.
#include "app/app_shell.h"

namespace kh {

void AppShell::setupBackOnly() { bindClick("back", "back_Clicked"); }

void AppShell::setupPlayerScreen() {
  p_.timeline.stop();
  // The panel's own back control and the screens' shared one both lead back.
  Control& root = p_.stage.root();
  for (Control* back : {root.child("panel_mc.back"), root.child("back")}) bindClick(back, "back_Clicked");
}

}  // namespace kh
