// Set-ups of screens whose own behaviour is built by their subsystems: each binds its
// back control so the back rule works on every screen.
#include "app/app_shell.h"

namespace kh {

void AppShell::setupBackOnly() { bindClick("back", "back_Clicked"); }

void AppShell::setupPlayerScreen() {
  p_.timeline.stop();
  bindClick("panel_mc.back", "back_Clicked");
  if (Control* panel = p_.stage.root().child("panel_mc"))
    if (Control* b = panel->child("back"))
      b->bind(PointerEventType::Click, "back_Clicked", [this](const PointerEvent&) { back_Clicked(); });
  for (const auto& c : p_.stage.root().children())
    if (c->name() == "back")
      c->bind(PointerEventType::Click, "back_Clicked", [this](const PointerEvent&) { back_Clicked(); });
}

}  // namespace kh
