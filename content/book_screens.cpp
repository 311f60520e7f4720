#include "content/book_screens.h"

#include <filesystem>

namespace kh {

void BookScreens::bindSetups(Timeline& t) {
  for (const Book& b : books()) {
    const int at = t.positionOf(b.screenLabel());
    if (at == 0) {
      p_.log.trace("LOG ERROR: the timeline has no screen " + b.screenLabel());
      continue;
    }
    const Book* book = &b;
    t.addSetup(at, [this, book] { setupBookScreen(*book); });
  }
}

void BookScreens::setupBookScreen(const Book& b) {
  const auto rows = lessonsOfBook(b);
  // Every row starts hidden, as does the message box; the presence paths decide the rest.
  for (const Lesson* l : rows) {
    if (Control* dl = rows_.control(l->downloadButtonName())) dl->visible = false;
    if (Control* prog = rows_.control(l->progressControlName())) {
      prog->visible = false;
      if (Control* bar = prog->child("prog")) bar->progressSource.reset();
    }
  }
  if (Control* box = p_.stage.root().find("msg_box")) box->visible = false;

  p_.binder.click("back", "back_Clicked");
  idLists_[b.idListName()] = orderedLessonIds(b);
  load(b);
  for (const Lesson* l : rows) p_.binder.click(l->downloadButtonName(), l->downloadHandlerName());
  for (const Lesson* l : rows)
    if (l->kind != LessonKind::Poem) p_.binder.click(l->tileName(), l->tapHandlerName());
}

void BookScreens::load(const Book& b) {
  for (int id : loadedLessonIds(b)) fileSwitch(b, id);
}

void BookScreens::fileSwitch(const Book& b, int id) {
  if (!bookOwnsLesson(b, id)) return;
  const Lesson* l = findLesson(id);
  checkFile(b, root_.baseDir() + l->presencePath(p_.settings.movie_ext), id);
}

void BookScreens::checkFile(const Book& b, const std::string& path, int id) {
  if (files::exists(p_.paths.storage / path)) {
    rows_.dlSwitch(b, id, false);
    p_.log.trace("fi: YES " + std::filesystem::path(path).filename().string());
  } else {
    rows_.dlSwitch(b, id, true);
    p_.log.trace("fi: NO");
  }
}

void BookScreens::tileTapped(const Lesson& l) {
  const auto label = l.screenLabel();
  Control* dl = rows_.control(l.downloadButtonName());
  Control* prog = rows_.control(l.progressControlName());
  // The tap comes from the book screen; without its row on the display there is nothing
  // to judge the lesson by.
  if (!label || !dl || !prog) return;
  shell_.checkStatus(dl, prog, *label);
}

void BookScreens::registerHandlers(HandlerRegistry& h) {
  for (const Book& b : books()) {
    const Book* book = &b;
    h.add(b.operationName("load"), [this, book] { load(*book); });
  }
  for (const Lesson& l : lessons()) {
    if (l.kind == LessonKind::Poem) continue;
    const Lesson* lesson = &l;
    h.add(l.tapHandlerName(), [this, lesson] { tileTapped(*lesson); });
  }
  for (const Book& b : books())
    for (const char* op : {"file_switch", "checkFile", "dl_switch", "prog_switch"}) h.declare(b.operationName(op));
}

std::optional<std::string> BookScreens::field(const std::string& name) const {
  for (const Book& b : books()) {
    if (b.idListName() != name) continue;
    auto it = idLists_.find(name);
    if (it == idLists_.end()) return std::string();
    std::string out;
    for (int id : it->second) {
      if (!out.empty()) out += ',';
      out += std::to_string(id);
    }
    return out;
  }
  return std::nullopt;
}

void BookScreens::fieldNames(std::vector<std::string>& out) const {
  for (const Book& b : books()) out.push_back(b.idListName());
}

}  // namespace kh
