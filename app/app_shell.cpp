/*
 * Wires the platform's services into the subsystem objects, registers their named handlers and
 * attaches set-ups to timeline positions, so that control later arrives through the timeline, the
 * handler registry and the stage's listeners. start() enters position 1, and frameTick() drives
 * what follows. The score store and the player are handed to several subsystems, which makes
 * construction order matter. A field is looked up in the controller's own table first and then in
 * each subsystem in turn.
 */
#include "app/app_shell.h"

#include <algorithm>

#include "app/name_tables.h"
#include "catalogue/screen_label.h"
#include "store/date_text.h"

namespace kh {

namespace {
// The controller's own named handlers and fields.
const HandlerRow<AppShell> kHandlers[] = {
    {"back_Clicked", [](AppShell& a) { a.goBack(); }},
    {"home_Clicked", [](AppShell& a) { a.home_Clicked(); }},
    {"exitApp", [](AppShell& a) { a.exitApp(); }},
};
const FieldRow<AppShell> kFields[] = {
    {"screen", [](const AppShell& a) { return a.currentLabel(); }},
    {"position", [](const AppShell& a) { return std::to_string(a.currentPosition()); }},
};
}  // namespace

// Members are built in the header's declaration order, whatever the order of this list. store_ and
// player_ must stay declared ahead of the objects that receive them, startup_ ahead of
// startupScreen_, whose argument calls startup_.progress(), and menu_ ahead of menuScreen_, which
// subscribes to its carousel at once.
AppShell::AppShell(Platform& platform)
    : p_(platform),
      store_(platform.log, platform.paths.appDir, platform.paths.storage),
      contentRoot_(platform.paths.storage),
      content_(platform.loop, platform.worker, platform.net, platform.log, platform.settings, platform.stage,
               platform.binder, *this, contentRoot_),
      player_({platform.loop, platform.log, platform.stage, platform.binder, platform.timeline, *platform.sound,
               platform.document},
              platform.settings, platform.paths, *this),
      grading_(platform.loop, platform.log, platform.settings, platform.paths, player_, store_, *this),
      lessonScreens_(platform.log, platform.settings, platform.paths, platform.timeline, platform.binder, player_,
                     store_),
      report_({platform.log, platform.net, platform.settings, platform.stage, platform.binder}, *this, store_,
              [this] { return content_.startup().contentReady(); }),
      startup_(platform.settings, platform.paths, platform.log, platform.loop, platform.net, *platform.system,
               platform.timeline, platform.stage.frameListeners, store_),
      startupScreen_(platform.stage, startup_.progress()),
      menu_(platform.timeline, platform.stage.frameListeners, *platform.sound, *platform.system, platform.settings,
            platform.log, *this, store_, platform.stage.width(), menuHooks()),
      menuScreen_(platform.stage, platform.binder, platform.document, platform.log, menu_),
      navigationScreen_(platform.binder) {
  registerHandlers();
  bindSetups();
}

AppShell::~AppShell() = default;

void AppShell::bindSetups() {
  Timeline& t = p_.timeline;
  t.addSetup(1, [this] { startup_.setupPosition1(); });
  t.addSetup(2, [this] { setupPosition2(); });
  t.addSetup(t.positionOf("maina"), [this] {
    menuScreen_.bindButtons();
    menu_.enter();
  });
  t.addSetup(t.positionOf("loader"), [this] { player_.setupPlayerScreen(); });
  content_.bindSetups(t);
  report_.bindSetups(t);
  // After the book screens': the olum book screen's set-ups go on with the poem taps.
  lessonScreens_.bindSetups(t);
  // A book or lesson screen still without a set-up binds its back control; its own
  // behaviour is added by its subsystem. A position without a label of its own belongs to
  // the screen of the nearest label before it.
  std::string label;
  // This sweep has to come last, since hasSetup() spares only the positions bound above. If
  // position 7 is labelled PLANET5 and position 8 has no label, 8 is treated as PLANET5 too;
  // positions ahead of the first label are skipped.
  for (int n = 1; n <= t.totalPositions(); ++n) {
    if (!t.labelAt(n).empty()) label = t.labelAt(n);
    if (t.hasSetup(n) || label.empty() || !p_.document.position(n)) continue;
    const ScreenKind kind = parseScreenLabel(label).kind;
    if (kind == ScreenKind::Book || kind == ScreenKind::LessonPage) t.addSetup(n, [this] { setupBackOnly(); });
  }
}

// Rows registered through registerRows() hold a reference to their owner, so they may run only
// while that owner lives.
void AppShell::registerHandlers() {
  HandlerRegistry& h = p_.handlers;
  registerRows(h, *this, kHandlers);
  store_.registerHandlers(h);
  player_.registerHandlers(h);
  grading_.registerHandlers(h);
  lessonScreens_.registerHandlers(h);
  startup_.registerHandlers(h);
  content_.registerHandlers(h);
  menu_.registerHandlers(h);
  report_.registerHandlers(h);
}

// Runs inside the constructor's initialiser list. The hooks capture only this and reach the
// subsystems when called, not while the menu is being built.
MainMenu::Hooks AppShell::menuHooks() {
  MainMenu::Hooks c;
  // Both start-up folders in place and neither zip left: the start-up packages are ready.
  c.ready = [this] { return content_.startup().contentReady(); };
  // After the database is opened and the strip is put up.
  c.entryStep = [this] { content_.startup().mainMenuStep(); };
  c.openReportCard = [this] { report_.open(); };
  c.endStartup = [this] { startup_.removeBanner(); };
  return c;
}

void AppShell::setupPosition2() {
  // The index is reset here and not in MainMenu::enter(), so coming back from a book screen keeps
  // the planet that applyBackRule() has just set.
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
  // edgeSwipeIsBack() looks for this listener by its name, so the edge swipe counts as the back
  // key only once this has run.
  p_.stage.keyListeners.add("onKey", [this](KeyEvent& e) { handleKey(e); });
  player_.createMovieLoader();
  p_.timeline.stop();
}

void AppShell::setupBackOnly() { navigationScreen_.bindBack(); }

void AppShell::start() { p_.timeline.gotoAndStop(1); }

void AppShell::frameTick() {
  p_.timeline.frameTick();
  // The timeline step may itself end the app; the stage's frame is then left out.
  if (!p_.system->exited()) p_.stage.frame();
}

// The order decides which source answers when two know the same name: field() stops at the first.
std::vector<const FieldSource*> AppShell::fieldSources() const {
  return {&menu_,    &startup_, &store_,   &lessonIds_,     &contentRoot_,
          &content_, &player_,  &grading_, &lessonScreens_, &report_};
}

std::optional<std::string> AppShell::field(const std::string& name) const {
  // An empty text is still a value and ends the search; only nullopt passes the question on.
  if (auto v = readRow(*this, kFields, name)) return v;
  for (const FieldSource* s : fieldSources())
    if (auto v = s->field(name)) return v;
  return std::nullopt;
}

std::vector<std::string> AppShell::names() const {
  std::vector<std::string> out = p_.handlers.names();
  listRows(kFields, out);
  for (const FieldSource* s : fieldSources()) s->fieldNames(out);
  // unique() drops only neighbouring duplicates, so the sort must come first. A name may be listed
  // by more than one source.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace kh
