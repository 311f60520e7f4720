// AppShell: the app's one controller. It owns every screen, control, timer, loader and
// piece of state; every handler and every screen set-up is one of its methods. The
// methods live in the folder of the subsystem they belong to (app/, store/, content/,
// lessons/, scores/).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "store/score_store.h"

namespace kh {

class AppShell {
 public:
  explicit AppShell(Platform& platform);
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Enters position 1 (the run's start).
  void start();
  // One frame tick: a playing timeline moves on, then the per-frame listeners run.
  void frameTick();

  // A field or score slot by name, as text ("index", "banner", "d_f1_i1v", "o_1", ...);
  // nullopt for an unknown name, "" for a known but unset one.
  std::optional<std::string> field(const std::string& name) const;

  // ---- start-up and application state (app/startup.cpp)
  void setupPosition1();
  void onPerm(const std::string& status);
  void bannerStep();
  void downloadBanner(const std::string& url);
  void setupPosition2();
  void onCompleteHandler(std::shared_ptr<const Image> picture, const std::string& error);
  void loading();
  void removeBgLoader();
  void exitApp();
  void timerListener();
  std::string bannerUrl(const std::string& name) const;

  // ---- screens and back navigation (app/navigation.cpp)
  void tarnsationfxto(const std::string& label);
  void checkStatus(Control* downloadButton, Control* progressControl, const std::string& label);
  void back_Clicked();
  void onKey(KeyEvent& event);
  void gotobacksatage(const std::string& label);
  void home_Clicked();
  std::string currentLabel() const { return p_.timeline.currentLabel(); }
  // Binds a control of the current screen, by name, to a named handler.
  void bindClick(const std::string& control, const std::string& handler);
  void bindClick(Control* control, const std::string& handler);

  // ---- main menu (app/main_menu.cpp)
  void setupMainMenu();

  // ---- screens whose own behaviour comes later: their back control (app/screen_setups.cpp)
  void setupBackOnly();
  void setupPlayerScreen();

  // ---- player teardowns (lessons/player_teardown.cpp)
  void playerTeardown();
  void homeTeardown();

  // ---- local database (store/app_shell_db.cpp)
  void initdb();
  void connOpenHandler();
  void errorHandler();
  void readScore();
  void readUser();
  void WriteScore(const std::string& testId, const std::string& score);
  void fetchBanner();

  // ---- catalogue (content/lesson_ids.cpp)
  void fillLessonIds();

  Platform& platform() { return p_; }
  ScoreStore& store() { return store_; }

  // ---- state owned by the shell
  bool fileCreated = false;  // `file`: the object through which storage access is asked
  std::shared_ptr<PictureLoader> bgLoader;
  std::string bannerSource;  // the picture file position 2 loads the banner from
  std::shared_ptr<Control> background;
  std::shared_ptr<Control> loader_txt;
  std::shared_ptr<Control> loadprogress;
  int index = 0;
  std::string baseDir, tashvigh, tizer, tashvighZip, tizerZip;  // relative to app storage
  std::map<std::string, int> lessonIds;  // lesson-id fields: "o_1" -> 411
  std::string mydate;
  bool mydateSet = false;
  int timedone = 0;
  std::string myresult;
  std::unique_ptr<RepeatingTimer> myTimer;
  std::shared_ptr<Control> loadert;
  std::string tashvighbytes;
  std::shared_ptr<Control> loader;
  std::string moviebytes;
  std::string backmenu;
  std::shared_ptr<Control> holder;
  double currentX = 0;
  std::optional<double> xmouse;

 private:
  void registerHandlers();
  void bindSetups();
  std::shared_ptr<Transfer> bannerProbe_;
  std::shared_ptr<Transfer> bannerDownload_;
  Platform& p_;
  ScoreStore store_;
};

}  // namespace kh
