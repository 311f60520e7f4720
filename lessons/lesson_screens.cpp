/*
 * Ties the lesson pages to the timeline and turns taps into movie openings or timeline steps.
 * bindSetups adds a set-up at the position of each page the timeline knows; when one runs, a view
 * is built from the current scores and the adapter draws it, binding controls to handler names.
 * registerHandlers ties those names to itemTapped, poemTapped and pageStep. Score slots are also
 * answered as fields.
 */
#include "lessons/lesson_screens.h"

#include "catalogue/catalogue.h"
#include "store/score_slot.h"

namespace kh {

LessonScreens::LessonScreens(DebugLog& log, const Settings& settings, const AppPaths& paths, Timeline& timeline,
                             Binder& binder, Player& player, ScoreStore& store)
    : log_(log),
      settings_(settings),
      paths_(paths),
      timeline_(timeline),
      adapter_(binder),
      player_(player),
      store_(store) {}

void LessonScreens::bindSetups(Timeline& t) {
  for (const std::string& label : pages_.labels()) {
    const int at = t.positionOf(label);
    // Position 0 stands for a label the timeline does not have; that page is logged and skipped,
    // and the rest are still bound.
    if (at == 0) {
      log_.trace("LOG ERROR: the timeline has no screen " + label);
      continue;
    }
    t.addSetup(at, [this, label] { setupLessonPage(label); });
  }
  // The poems stand on the olum book screen: bound after its tiles (the book screen's own
  // set-up comes first in the position's list), on every entry.
  const Book* olum = findBookByFolder("olum");
  // A missing book and a book without a position both come out as 0, so one check covers both.
  const int at = olum ? t.positionOf(olum->screenLabel()) : 0;
  if (at == 0) {
    log_.trace("LOG ERROR: the timeline has no olum book screen");
    return;
  }
  t.addSetup(at, [this] { bindPoemTaps(); });
}

void LessonScreens::setupLessonPage(const std::string& pageLabel) {
  // A label of no page gives no view, and nothing is drawn or bound.
  if (auto view = pages_.view(pageLabel, store_)) adapter_.drawPage(*view);
}

void LessonScreens::bindPoemTaps() { adapter_.bindTaps(pages_.poemTaps()); }

void LessonScreens::itemTapped(const Item& item) {
  player_.openMovie(item.moviePathWith(settings_.movie_ext), item.testId, item.seekBar);
}

void LessonScreens::poemTapped(const Item& item) {
  const std::string path = item.moviePathWith(settings_.movie_ext);
  if (!files::exists(paths_.storage / path)) {
    log_.trace("poem " + item.name + " is not on the device");
    return;
  }
  // With an empty test id, grading refuses any evaluate call from a poem, so no attempt is stored
  // for it.
  player_.openMovie(path, "", false);
}

void LessonScreens::pageStep(const PageButton& button) {
  if (button.forward()) timeline_.nextPosition();
  else timeline_.previousPosition();
}

void LessonScreens::registerHandlers(HandlerRegistry& h) {
  for (const Item& i : items()) {
    // The handler keeps a pointer to the table's own entry, not a copy, so the table must outlive
    // the registered handlers.
    const Item* item = &i;
    if (i.kind == ItemKind::Poem) h.add(i.tapHandlerName(), [this, item] { poemTapped(*item); });
    else h.add(i.tapHandlerName(), [this, item] { itemTapped(*item); });
  }
  for (const PageButton& b : pageButtons()) {
    const PageButton* button = &b;
    h.add(b.handler, [this, button] { pageStep(*button); });
  }
}

std::optional<std::string> LessonScreens::field(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  // The name without its last character must be a test id, and the slot name rebuilt from that id
  // must equal the whole name, so a right id with a wrong ending is refused.
  const std::string_view testId = std::string_view(name).substr(0, name.size() - 1);
  if (!isTestId(testId) || scoreSlotName(testId) != name) return std::nullopt;
  // The stored text as it is, whatever it holds.
  const std::string* score = store_.slot(name);
  // An unset slot answers with empty text, which keeps it distinct from a name that is no field
  // here.
  return score ? *score : std::string();
}

void LessonScreens::fieldNames(std::vector<std::string>& out) const {
  for (const Item& i : items())
    if (!i.testId.empty()) out.push_back(scoreSlotName(i.testId));
}

}  // namespace kh
