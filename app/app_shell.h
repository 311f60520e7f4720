// AppShell: the app's controller as the outside sees it, and its composition root. It
// owns the start-up, the screen map and back rule, the main menu, and one object per
// subsystem (score store, content, player, grading, lesson screens, report card), each of
// which owns its own state and registers its own named handlers. It hands each of them the
// platform services it uses. Every name of the app stays reachable: handlers through the
// platform's registry, fields through field().
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/main_menu_adapter.h"
#include "app/navigation_adapter.h"
#include "app/startup.h"
#include "app/startup_adapter.h"
#include "content/content_root.h"
#include "content/content_subsystem.h"
#include "content/lesson_id_fields.h"
#include "lessons/grading.h"
#include "lessons/lesson_screens.h"
#include "lessons/player.h"
#include "platform/base/shell_calls.h"
#include "platform/platform.h"
#include "report/report_card.h"
#include "store/score_store.h"

namespace kh {

class AppShell : public ShellCalls {
 public:
  explicit AppShell(Platform& platform);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Enters position 1 (the run's start).
  void start();
  // One frame tick: a playing timeline moves on, then the per-frame listeners run.
  void frameTick();

  // A field or score slot by name, as text ("index", "banner", "d_f1_i1v", "o_1", ...);
  // "" for a known but unset one, nullopt for a name that no part of the app owns.
  std::optional<std::string> field(const std::string& name) const;
  // Every name the app answers to (handlers and fields, score slots included), sorted.
  std::vector<std::string> names() const;

  // ---- screens and back navigation (app/navigation.cpp)
  void goToScreen(const std::string& label) override;
  std::string currentLabel() const override { return p_.timeline.currentLabel(); }
  int currentPosition() const { return p_.timeline.current(); }
  void applyBackRule(const std::string& label) override;
  void leaveMainMenu() override;
  // Jumps to the lesson's screen only when the lesson is present and no download of it runs.
  void checkStatus(int lessonId, const std::string& label) override;
  // The back rule on the current screen label.
  // contract name: back_Clicked
  void goBack();
  // The OS back key follows the back rule; other keys are left alone.
  // contract name: onKey
  void handleKey(KeyEvent& event);
  // Whether a swipe in from a side edge of a touch screen is the OS back key now: from
  // position 2 on, where the back rule answers the key, except on the main menu, where
  // the rule would end the app and the carousel takes the swipe.
  bool edgeSwipeIsBack() const;
  void home_Clicked() override;
  // contract name: exitApp
  void exitApp();

  // ---- the subsystems, for tests and the scenario runner
  Platform& platform() { return p_; }
  ScoreStore& store() { return store_; }
  const ScoreStore& store() const { return store_; }
  Startup& startup() { return startup_; }
  StartupAdapter& startupScreen() { return startupScreen_; }
  MainMenu& mainMenu() { return menu_; }
  MainMenuAdapter& mainMenuScreen() { return menuScreen_; }
  Player& player() { return player_; }
  Grading& grading() { return grading_; }
  LessonScreens& lessonScreens() { return lessonScreens_; }
  ContentSubsystem& content() { return content_; }
  ReportCard& report() { return report_; }

 private:
  void bindSetups();
  void registerHandlers();
  // Position 2: the shared objects, made once per run in this order.
  void setupPosition2();
  // A book or lesson screen still without a set-up: its back control.
  void setupBackOnly();
  std::vector<const FieldSource*> fieldSources() const;
  MainMenu::Hooks menuHooks();

  Platform& p_;
  ScoreStore store_;
  LessonIdFields lessonIds_;
  ContentRoot contentRoot_;
  ContentSubsystem content_;
  Player player_;
  Grading grading_;
  LessonScreens lessonScreens_;
  ReportCard report_;
  Startup startup_;
  StartupAdapter startupScreen_;
  MainMenu menu_;
  MainMenuAdapter menuScreen_;
  NavigationAdapter navigationScreen_;
};

}  // namespace kh
