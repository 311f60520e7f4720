#include "lessons/lesson_screens.h"

#include "catalogue/catalogue.h"
#include "catalogue/score_slot.h"
#include "lessons/grading.h"

namespace kh {

LessonScreens::LessonScreens(Platform& platform, Player& player, ScoreStore& store)
    : p_(platform), player_(player), store_(store) {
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
      p_.log.trace("LOG ERROR: the timeline has no screen " + label);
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
    p_.log.trace("LOG ERROR: the timeline has no olum book screen");
    return;
  }
  t.addSetup(at, [this] { bindPoemTaps(); });
}

void LessonScreens::setupLessonPage(const std::string& pageLabel) {
  auto it = pages_.find(pageLabel);
  if (it == pages_.end()) return;
  for (const Item* item : it->second.items) {
    if (!item->badge.empty()) {
      const std::string* score = store_.slot(scoreSlotName(item->testId));
      if (Control* badge = p_.binder.control(item->badge)) badge->frame = starframe(score ? *score : std::string());
    }
    p_.binder.click(item->name, item->tapHandlerName());
  }
  p_.binder.click("back", "back_Clicked");
  for (const PageButton* b : it->second.buttons) p_.binder.click(b->control, b->handler);
}

void LessonScreens::bindPoemTaps() {
  for (const Item& i : items())
    if (i.kind == ItemKind::Poem) p_.binder.click(i.name, i.tapHandlerName());
}

void LessonScreens::itemTapped(const Item& item) {
  player_.loadmovie(item.moviePathWith(p_.settings.movie_ext), item.testId, item.seekBar);
}

void LessonScreens::poemTapped(const Item& item) {
  const std::string path = item.moviePathWith(p_.settings.movie_ext);
  if (!files::exists(p_.paths.storage / path)) {
    p_.log.trace("poem " + item.name + " is not on the device");
    return;
  }
  player_.loadmovie(path, "", false);
}

void LessonScreens::pageStep(const PageButton& button) {
  if (button.forward()) p_.timeline.nextPosition();
  else p_.timeline.previousPosition();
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
  const std::string* score = store_.slot(name);
  return score ? *score : std::string();
}

void LessonScreens::fieldNames(std::vector<std::string>& out) const {
  for (const Item& i : items())
    if (!i.testId.empty()) out.push_back(scoreSlotName(i.testId));
}

}  // namespace kh
