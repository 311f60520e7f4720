#include "lessons/lesson_screens.h"

#include "catalogue/catalogue.h"
#include "catalogue/score_slot.h"
#include "lessons/grading.h"

namespace kh {

LessonScreens::LessonScreens(DebugLog& log, const Settings& settings, const AppPaths& paths, Timeline& timeline,
                             Binder& binder, Player& player, ScoreStore& store)
    : log_(log),
      settings_(settings),
      paths_(paths),
      timeline_(timeline),
      adapter_(binder),
      player_(player),
      store_(store) {
  for (const Lesson& l : lessons())
    for (const std::string& label : pageLabelsOf(l)) pages_[label];
  for (const Item& i : items())
    if (i.kind != ItemKind::Poem) pages_[i.screenLabel].items.push_back(&i);
  for (const PageButton& b : pageButtons()) pages_[b.pageLabel()].buttons.push_back(&b);
}

void LessonScreens::bindSetups(Timeline& t) {
  for (const auto& [label, page] : pages_) {
    const int at = t.positionOf(label);
    if (at == 0) {
      log_.trace("LOG ERROR: the timeline has no screen " + label);
      continue;
    }
    const std::string* pageLabel = &label;
    t.addSetup(at, [this, pageLabel] { setupLessonPage(*pageLabel); });
  }
  // The poems stand on the olum book screen: bound after its tiles (the book screen's own
  // set-up comes first in the position's list), on every entry.
  const Book* olum = findBookByFolder("olum");
  const int at = olum ? t.positionOf(olum->screenLabel()) : 0;
  if (at == 0) {
    log_.trace("LOG ERROR: the timeline has no olum book screen");
    return;
  }
  t.addSetup(at, [this] { bindPoemTaps(); });
}

LessonPageView LessonScreens::pageView(const std::string& pageLabel) const {
  LessonPageView view;
  auto it = pages_.find(pageLabel);
  if (it == pages_.end()) return view;
  for (const Item* item : it->second.items) {
    LessonPageView::Item& shown = view.items.emplace_back();
    shown.control = item->name;
    shown.tapHandler = item->tapHandlerName();
    shown.badge = item->badge;
    if (!item->badge.empty()) shown.badgeFrame = starBadgeFrame(store_.gradeOf(item->testId));
  }
  for (const PageButton* b : it->second.buttons) view.buttons.push_back({b->control, b->handler});
  return view;
}

void LessonScreens::setupLessonPage(const std::string& pageLabel) {
  if (pages_.count(pageLabel) == 0) return;
  adapter_.drawPage(pageView(pageLabel));
}

void LessonScreens::bindPoemTaps() {
  std::vector<LessonPageView::Tap> taps;
  for (const Item& i : items())
    if (i.kind == ItemKind::Poem) taps.push_back({i.name, i.tapHandlerName()});
  adapter_.bindTaps(taps);
}

void LessonScreens::itemTapped(const Item& item) {
  player_.openMovie(item.moviePathWith(settings_.movie_ext), item.testId, item.seekBar);
}

void LessonScreens::poemTapped(const Item& item) {
  const std::string path = item.moviePathWith(settings_.movie_ext);
  if (!files::exists(paths_.storage / path)) {
    log_.trace("poem " + item.name + " is not on the device");
    return;
  }
  player_.openMovie(path, "", false);
}

void LessonScreens::pageStep(const PageButton& button) {
  if (button.forward()) timeline_.nextPosition();
  else timeline_.previousPosition();
}

void LessonScreens::registerHandlers(HandlerRegistry& h) {
  for (const Item& i : items()) {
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
  if (name.size() < 2 || name.back() != 'v') return std::nullopt;
  if (!isTestId(std::string_view(name).substr(0, name.size() - 1))) return std::nullopt;
  // The stored text as it is, whatever it holds.
  const std::string* score = store_.slot(name);
  return score ? *score : std::string();
}

void LessonScreens::fieldNames(std::vector<std::string>& out) const {
  for (const Item& i : items())
    if (!i.testId.empty()) out.push_back(scoreSlotName(i.testId));
}

}  // namespace kh
