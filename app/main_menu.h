// The main menu "maina": the planet carousel (its state is the Carousel model, drawn by the
// main menu's screen adapter), swipes with the planets' voice sounds, planet taps into the
// book screens, the report card, the four link pages and the exit.
// Taps on planets, links and the report card do nothing until the start-up packages are in
// place (contentReady).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/carousel.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/base/shell_calls.h"
#include "platform/display/display.h"
#include "platform/display/timeline.h"
#include "platform/media/sound.h"
#include "platform/media/system.h"
#include "store/score_store.h"

namespace kh {

class MainMenu : public FieldSource {
 public:
  // What the main menu asks of the subsystems around it.
  struct Hooks {
    std::function<bool()> ready;           // both start-up packages are unpacked
    std::function<void()> entryStep;       // the start-up-package step of every entry
    std::function<void()> openReportCard;  // the report card, read afresh
    std::function<void()> endStartup;      // takes the start-up's banner and percentage away
  };

  // frames: the stage's per-frame listeners; windowWidth: the stage's width, one planet.
  MainMenu(Timeline& timeline, NamedListeners<>& frames, Sound& sound, System& system, const Settings& settings,
           DebugLog& log, ShellCalls& shell, ScoreStore& store, double windowWidth, Hooks hooks)
      : timeline_(timeline),
        frames_(frames),
        sound_(sound),
        system_(system),
        settings_(settings),
        log_(log),
        shell_(shell),
        store_(store),
        hooks_(std::move(hooks)),
        carousel_(windowWidth) {}

  Carousel& carousel() { return carousel_; }
  const Carousel& carousel() const { return carousel_; }

  // Runs on every entry to "maina", after its controls are bound: a new strip, the
  // start-up-package step, the easing attached.
  void enter();
  // contract name: planetdown
  void pressPlanet(int planet, double x);
  // Opens the released planet's book when the release is a tap on it.
  // contract name: planetclicked
  void releasePlanet(int planet, double x);
  // contract name: endPlanetPress
  void endPlanetPress() { carousel_.endPress(); }
  // Each frame tick while attached: eases the window towards planet index + 1.
  // contract name: loop
  void frameTick() { carousel_.tick(); }
  // 1 a swipe to the right, -1 to the left, 0 a vertical one; the current planet speaks.
  // contract name: onSwipe
  void swipe(int direction);
  // One of the four link pages of the panel server (friendbt_Clicked, helpbt_Clicked,
  // sokhanbt_Clicked, aboutbt_Clicked).
  void openLink(const std::string& path);
  // contract name: karnameh_Clicked
  void openReportCard();
  // Drops the strip and detaches the easing and the swipes (a planet tap, the report card).
  void leave();

  int index() const { return carousel_.index(); }
  void setIndex(int index) { carousel_.setIndex(index); }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  bool ready() const { return hooks_.ready && hooks_.ready(); }

  Timeline& timeline_;
  NamedListeners<>& frames_;
  Sound& sound_;
  System& system_;
  const Settings& settings_;
  DebugLog& log_;
  ShellCalls& shell_;
  ScoreStore& store_;
  Hooks hooks_;
  Carousel carousel_;
};

}  // namespace kh
