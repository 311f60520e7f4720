// The main menu "maina": the planet carousel (the strip `holder` seen through a window one
// screen wide, eased towards the planet `index`, with its dots lighting planet index + 1),
// swipes with the planets' voice sounds, planet taps into the book screens, the report
// card, the four link pages and the exit.
// Taps on planets, links and the report card do nothing until the start-up packages are in
// place (contentReady).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "platform/platform.h"
#include "report/report_card.h"
#include "store/score_store.h"

namespace kh {

class MainMenu : public FieldSource {
 public:
  struct Content {
    std::function<bool()> ready;      // both start-up packages are unpacked
    std::function<void()> entryStep;  // the start-up-package step of every entry
  };

  static constexpr double kEasing = 0.2;       // of the remaining distance per frame tick
  static constexpr double kTapTolerance = 10;  // a release this far to the side is no tap
  static constexpr int kPlanets = 8;

  MainMenu(Platform& platform, ShellCalls& shell, ScoreStore& store, Startup& startup, ReportCard& report,
           Content content)
      : p_(platform), shell_(shell), store_(store), startup_(startup), report_(report), content_(std::move(content)) {}

  // Runs on every entry to "maina".
  void setupMainMenu();
  void planetdown(const PointerEvent& e);
  // Opens the released planet's book when it is a tap: the press of the same gesture began
  // on this planet and the pointer moved less than the tap tolerance to the side.
  void planetclicked(const PointerEvent& e);
  // Each frame tick while attached: eases the window towards planet index + 1.
  void loop();
  // 1 a swipe to the right, -1 to the left, 0 a vertical one.
  void onSwipe(int direction);
  void openLink(const std::string& path);
  void karnameh_Clicked();
  // Drops the strip and detaches the easing and the swipes (a planet tap, the report card).
  void leave();

  int index() const { return index_; }
  void setIndex(int index) {
    index_ = index;
    showIndex();
  }
  double currentX() const { return currentX_; }
  const std::shared_ptr<Control>& holder() const { return holder_; }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  void buildStrip();
  // Lights the carousel dot of planet index + 1 (dot1 .. dot8 in carousel_dots), when shown.
  void showIndex();
  bool ready() const { return content_.ready && content_.ready(); }

  Platform& p_;
  ShellCalls& shell_;
  ScoreStore& store_;
  Startup& startup_;
  ReportCard& report_;
  Content content_;
  int index_ = 0;
  std::shared_ptr<Control> holder_;
  double currentX_ = 0;
  std::optional<double> xmouse_;
  // The planet the current gesture's press began on; every release ends the gesture.
  std::weak_ptr<Control> pressedPlanet_;
};

}  // namespace kh
