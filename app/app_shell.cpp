#include "app/app_shell.h"

#include <cmath>
#include <sstream>

#include "content/catalogue.h"

namespace kh {

AppShell::AppShell(Platform& platform)
    : p_(platform), store_(platform.log, platform.paths.appDir, platform.paths.storage) {
  bindSetups();
  registerHandlers();
}

AppShell::~AppShell() {
  if (bannerProbe_) bannerProbe_->cancel();
  if (bannerDownload_) bannerDownload_->cancel();
}

void AppShell::bindSetups() {
  Timeline& t = p_.timeline;
  t.setSetup(1, [this] { setupPosition1(); });
  t.setSetup(2, [this] { setupPosition2(); });
  t.setSetup(t.positionOf("maina"), [this] { setupMainMenu(); });
  t.setSetup(t.positionOf("loader"), [this] { setupPlayerScreen(); });
  // Book screens, lesson screens and their later pages, and the report card bind their
  // back control; their own behaviour is added by their subsystems. A position without a
  // label of its own belongs to the screen of the nearest label before it.
  std::string label;
  for (int n = 1; n <= t.totalPositions(); ++n) {
    if (!t.labelAt(n).empty()) label = t.labelAt(n);
    if (t.hasSetup(n) || label.empty() || !p_.document.position(n)) continue;
    bool book = label.rfind("PLANET", 0) == 0;
    bool lesson = label.size() >= 2 && label[0] == 'p' && label[1] >= '1' && label[1] <= '8';
    if (book || lesson || label == "karnameh") t.setSetup(n, [this] { setupBackOnly(); });
  }
}

void AppShell::registerHandlers() {
  HandlerRegistry& h = p_.handlers;
  h.add("back_Clicked", [this] { back_Clicked(); });
  h.add("home_Clicked", [this] { home_Clicked(); });
  h.add("exitApp", [this] { exitApp(); });
  h.add("removeBgLoader", [this] { removeBgLoader(); });
  h.add("loading", [this] { loading(); });
  h.add("timerListener", [this] { timerListener(); });
  h.add("initdb", [this] { initdb(); });
  h.add("connOpenHandler", [this] { connOpenHandler(); });
  h.add("errorHandler", [this] { errorHandler(); });
  h.add("readScore", [this] { readScore(); });
  h.add("readUser", [this] { readUser(); });
  h.add("fetchBanner", [this] { fetchBanner(); });
}

void AppShell::start() { p_.timeline.gotoAndStop(1); }

void AppShell::frameTick() {
  p_.timeline.frameTick();
  if (!p_.system->exited()) p_.stage.frame();
}

namespace {
std::string numberText(double v) {
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::ostringstream ss;
  ss.precision(10);
  ss << v;
  return ss.str();
}
}  // namespace

std::optional<std::string> AppShell::field(const std::string& name) const {
  if (name == "index") return std::to_string(index);
  if (name == "currentX") return numberText(currentX);
  if (name == "xmouse") return xmouse ? numberText(*xmouse) : std::string();
  if (name == "timedone") return std::to_string(timedone);
  if (name == "myresult") return myresult;
  if (name == "username") return store_.username().value_or("");
  if (name == "banner") return store_.banner();
  if (name == "imageFile") return store_.imageFile().string();
  if (name == "backmenu") return backmenu;
  if (name == "bannerSource") return bannerSource;
  if (name == "mydate") return mydate;
  if (name == "baseDir") return baseDir;
  if (name == "tashvigh") return tashvigh;
  if (name == "tizer") return tizer;
  if (name == "tashvighZip") return tashvighZip;
  if (name == "tizerZip") return tizerZip;
  if (name == "screen") return currentLabel();
  if (name == "position") return std::to_string(p_.timeline.current());
  if (auto it = lessonIds.find(name); it != lessonIds.end()) return std::to_string(it->second);
  if (const std::string* s = store_.slot(name)) return *s;
  // A slot name that no row has filled is known but unset.
  if (name.size() > 1 && name.back() == 'v') return std::string();
  return std::nullopt;
}

}  // namespace kh
