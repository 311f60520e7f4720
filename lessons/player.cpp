#include "lessons/player.h"

namespace kh {

Player::Player(Platform& platform, ShellCalls& shell) : p_(platform), shell_(shell), clock_(platform.loop) {}

void Player::createRewardLoader() {
  loadert_ = Control::make("loadert", ControlKind::Movie);
  tashvighbytes_.clear();
}

void Player::createMovieLoader() {
  loader_ = Control::make("loader", ControlKind::Movie);
  moviebytes_.clear();
}

void Player::setupPlayerScreen() {
  p_.timeline.stop();
  // The panel's own back control and the screens' shared one both lead back.
  p_.binder.click("panel_mc.back", "back_Clicked");
  p_.binder.click("back", "back_Clicked");
}

void Player::playerTeardown() {
  clock_.stop();
  Stage& s = p_.stage;
  if (loadert_ && s.onDisplay(loadert_.get())) s.removeFromDisplay(loadert_.get());
  if (loader_ && s.onDisplay(loader_.get())) {
    p_.sound->stopAll();
    s.removeFromDisplay(loader_.get());
  }
  if (Control* panel = s.root().child("panel_mc")) s.removeFromDisplay(panel);
  if (Control* back = s.root().child("back")) s.removeFromDisplay(back);
}

void Player::homeTeardown() {
  clock_.stop();
  Stage& s = p_.stage;
  if (Control* panel = s.root().child("panel_mc")) s.removeFromDisplay(panel);
  if (loader_ && s.onDisplay(loader_.get())) s.removeFromDisplay(loader_.get());
  if (loadert_ && s.onDisplay(loadert_.get())) s.removeFromDisplay(loadert_.get());
}

void Player::registerHandlers(HandlerRegistry& h) { clock_.registerHandlers(h); }

std::optional<std::string> Player::field(const std::string& name) const {
  if (name == "backmenu") return backmenu_;
  if (name == "testid") return testid_;
  if (name == "seekbarflag") return std::string(seekbarflag_ ? "true" : "false");
  return clock_.field(name);
}

void Player::fieldNames(std::vector<std::string>& out) const {
  for (const char* n : {"backmenu", "testid", "seekbarflag"}) out.emplace_back(n);
  clock_.fieldNames(out);
}

}  // namespace kh
