/*
 * Judges the lesson rows of a book from the files on disk and forwards tile taps to the shell.
 * Entering a book's position on the timeline runs setupBookScreen, which resets the rows and then
 * loads them: load goes through fileSwitch for each id to checkFile, which sets the row. The same
 * load can be run by name through the handler registry.
 */
#include "content/book_screens.h"

#include <filesystem>

#include "platform/base/files.h"

namespace kh {

void BookScreens::bindSetups(Timeline& t) {
  for (const Book& b : books()) {
    const int at = t.positionOf(b.screenLabel());
    // Position 0 means the label was not found; that book is logged and skipped while the others
    // are still bound.
    if (at == 0) {
      log_.trace("LOG ERROR: the timeline has no screen " + b.screenLabel());
      continue;
    }
    const Book* book = &b;
    t.addSetup(at, [this, book] { setupBookScreen(*book); });
  }
}

void BookScreens::setupBookScreen(const Book& b) {
  // Every row starts over, as does the message box; the presence paths decide the rest.
  rows_.beginVisit(b);
  messages_.hide();
  idLists_[b.idListName()] = orderedLessonIds(b);
  load(b);
}

void BookScreens::load(const Book& b) {
  for (int id : loadedLessonIds(b)) fileSwitch(b, id);
}

void BookScreens::fileSwitch(const Book& b, int id) {
  // The lookup result is dereferenced below without a null test, so this check has to come first.
  if (!bookOwnsLesson(b, id)) return;
  const Lesson* l = findLesson(id);
  // The path stays relative to app storage; checkFile puts the storage folder in front.
  checkFile(b, root_.baseDir() + l->presencePath(settings_.movie_ext), id);
}

void BookScreens::checkFile(const Book& b, const std::string& path, int id) {
  if (files::exists(root_.storage() / path)) {
    rows_.dlSwitch(b, id, false);
    log_.trace("fi: YES " + std::filesystem::path(path).filename().string());
  } else {
    rows_.dlSwitch(b, id, true);
    log_.trace("fi: NO");
  }
}

void BookScreens::tileTapped(const Lesson& l) {
  const auto label = l.screenLabel();
  // The tap comes from the book screen; without its rows on the display there is nothing
  // to judge the lesson by.
  if (!label || !rowShown_ || !rowShown_(l)) return;
  shell_.checkStatus(l.id, *label);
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
    // A known list not yet set reads as "", while an unknown name gives nullopt, so a caller can
    // tell the two apart.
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
