#include "app/app_shell.h"

#include <algorithm>

#include "store/date_text.h"

namespace kh {

AppShell::AppShell(Platform& platform)
    : p_(platform),
      store_(platform.log, platform.paths.appDir, platform.paths.storage),
      contentRoot_(platform.paths.storage),
      content_(platform, *this, contentRoot_, lessonIds_),
      player_(platform, *this),
      grading_(platform, player_, store_, *this),
      lessonScreens_(platform, player_, store_),
      report_({platform.log, platform.net, platform.settings, platform.stage, platform.binder}, *this, store_,
              [this] { return content_.startup().contentReady(); }),
      startup_(platform, store_),
      menu_(platform, *this, store_, startup_, report_, menuContent()) {
  registerHandlers();
  bindSetups();
}

AppShell::~AppShell() = default;

void AppShell::bindSetups() {
  Timeline& t = p_.timeline;
  t.addSetup(1, [this] { startup_.setupPosition1(); });
  t.addSetup(2, [this] { setupPosition2(); });
  t.addSetup(t.positionOf("maina"), [this] { menu_.setupMainMenu(); });
  t.addSetup(t.positionOf("loader"), [this] { player_.setupPlayerScreen(); });
  content_.bindSetups(t);
  report_.bindSetups(t);
  // After the book screens': the olum book screen's set-ups go on with the poem taps.
  lessonScreens_.bindSetups(t);
  // A book or lesson screen still without a set-up binds its back control; its own
  // behaviour is added by its subsystem. A position without a label of its own belongs to
  // the screen of the nearest label before it.
  std::string label;
  for (int n = 1; n <= t.totalPositions(); ++n) {
    if (!t.labelAt(n).empty()) label = t.labelAt(n);
    if (t.hasSetup(n) || label.empty() || !p_.document.position(n)) continue;
    bool book = label.rfind("PLANET", 0) == 0;
    bool lesson = label.size() >= 2 && label[0] == 'p' && label[1] >= '1' && label[1] <= '8';
    if (book || lesson) t.addSetup(n, [this] { setupBackOnly(); });
  }
}

void AppShell::registerHandlers() {
  HandlerRegistry& h = p_.handlers;
  h.add("back_Clicked", [this] { back_Clicked(); });
  h.add("home_Clicked", [this] { home_Clicked(); });
  h.add("exitApp", [this] { exitApp(); });
  store_.registerHandlers(h);
  player_.registerHandlers(h);
  grading_.registerHandlers(h);
  lessonScreens_.registerHandlers(h);
  startup_.registerHandlers(h);
  content_.registerHandlers(h);
  menu_.registerHandlers(h);
  report_.registerHandlers(h);
}

MainMenu::Content AppShell::menuContent() {
  MainMenu::Content c;
  // Both start-up folders in place and neither zip left: the start-up packages are ready.
  c.ready = [this] { return content_.startup().contentReady(); };
  // After the database is opened and before the planets are built.
  c.entryStep = [this] { content_.startup().mainMenuStep(); };
  return c;
}

void AppShell::setupPosition2() {
  menu_.setIndex(0);
  lessonIds_.fill();
  contentRoot_.set();
  startup_.loadBanner();
  const std::string mydate = formatLocalDateText(std::chrono::system_clock::now());
  store_.setDate(mydate);
  p_.log.trace(mydate);
  startup_.attachLoading();
  store_.initdb();
  player_.clock().create();
  grading_.resetResult();
  player_.createRewardLoader();
  p_.stage.keyListeners.add("onKey", [this](KeyEvent& e) { onKey(e); });
  player_.createMovieLoader();
  p_.timeline.stop();
}

void AppShell::setupBackOnly() { p_.binder.click("back", "back_Clicked"); }

void AppShell::start() { p_.timeline.gotoAndStop(1); }

void AppShell::frameTick() {
  p_.timeline.frameTick();
  if (!p_.system->exited()) p_.stage.frame();
}

std::vector<const FieldSource*> AppShell::fieldSources() const {
  return {&menu_,    &startup_, &store_,   &lessonIds_,     &contentRoot_,
          &content_, &player_,  &grading_, &lessonScreens_, &report_};
}

std::optional<std::string> AppShell::field(const std::string& name) const {
  if (name == "screen") return currentLabel();
  if (name == "position") return std::to_string(p_.timeline.current());
  for (const FieldSource* s : fieldSources())
    if (auto v = s->field(name)) return v;
  return std::nullopt;
}

std::vector<std::string> AppShell::names() const {
  std::vector<std::string> out = p_.handlers.names();
  out.emplace_back("screen");
  out.emplace_back("position");
  for (const FieldSource* s : fieldSources()) s->fieldNames(out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace kh
