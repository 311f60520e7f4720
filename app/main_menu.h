// The main menu "maina": the carousel position and strip, and the menu's set-up on every
// entry.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/field_source.h"
#include "platform/platform.h"
#include "store/score_store.h"

namespace kh {

class MainMenu : public FieldSource {
 public:
  MainMenu(Platform& platform, ScoreStore& store, Startup& startup)
      : p_(platform), store_(store), startup_(startup) {}

  // Runs on every entry to "maina".
  void setupMainMenu();
  // Drops the strip and detaches the easing and the swipes (a planet tap, the report card).
  void leave();

  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  Platform& p_;
  ScoreStore& store_;
  Startup& startup_;
  int index_ = 0;
  std::shared_ptr<Control> holder_;
  double currentX_ = 0;
  std::optional<double> xmouse_;
};

}  // namespace kh
