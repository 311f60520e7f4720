// Taking the movie player down when its screen is left, by the back rule or by home.
#include "app/app_shell.h"

namespace kh {

void AppShell::playerTeardown() {
  if (myTimer) myTimer->stop();
  Stage& s = p_.stage;
  if (loadert && s.onDisplay(loadert.get())) s.removeFromDisplay(loadert.get());
  if (loader && s.onDisplay(loader.get())) {
    p_.sound->stopAll();
    s.removeFromDisplay(loader.get());
  }
  if (Control* panel = s.root().child("panel_mc")) s.removeFromDisplay(panel);
  if (Control* back = s.root().child("back")) s.removeFromDisplay(back);
}

void AppShell::homeTeardown() {
  if (myTimer) myTimer->stop();
  Stage& s = p_.stage;
  if (Control* panel = s.root().child("panel_mc")) s.removeFromDisplay(panel);
  if (loader && s.onDisplay(loader.get())) s.removeFromDisplay(loader.get());
  if (loadert && s.onDisplay(loadert.get())) s.removeFromDisplay(loadert.get());
}

}  // namespace kh
