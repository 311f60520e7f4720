// The main menu's set-up on every entry to "maina".
#include "app/main_menu.h"

namespace kh {

void MainMenu::setupMainMenu() {
  p_.stage.frameListeners.add("removeBgLoader", [this] { startup_.removeBgLoader(); });
  p_.timeline.stop();
  currentX_ = 0;
  p_.binder.click("exit_app", "exitApp");
  store_.initdb();
  p_.binder.call("startupPackageStep");
  holder_ = Control::make("holder", ControlKind::Container);
  p_.stage.putOnTop(holder_);
}

void MainMenu::leave() {
  p_.stage.frameListeners.remove("loop");
  p_.stage.swipeListeners.remove("onSwipe");
  if (holder_) p_.stage.removeFromDisplay(holder_.get());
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
