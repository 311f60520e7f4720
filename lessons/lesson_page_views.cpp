/*
 * Sorts the built-in items and page buttons by page label once, at construction, then builds a
 * view of one page on request. Grades are looked up in the store on each call of view, so a view
 * is a snapshot and must be built again to show a newer grade. The pages hold pointers into the
 * catalogue's tables, which must therefore outlive this object.
 */
#include "lessons/lesson_page_views.h"

#include "catalogue/catalogue.h"
#include "lessons/grade_rules.h"

namespace kh {

LessonPageViews::LessonPageViews() {
  for (const Lesson& l : lessons())
    for (const std::string& label : pageLabelsOf(l)) pages_[label];
  // Poems belong to no lesson page here; poemTaps hands them out instead.
  for (const Item& i : items())
    if (i.kind != ItemKind::Poem) pages_[i.screenLabel].items.push_back(&i);
  for (const PageButton& b : pageButtons()) pages_[b.pageLabel()].buttons.push_back(&b);
}

std::vector<std::string> LessonPageViews::labels() const {
  std::vector<std::string> out;
  for (const auto& [label, page] : pages_) out.push_back(label);
  return out;
}

std::optional<LessonPageView> LessonPageViews::view(const std::string& pageLabel, const ScoreStore& store) const {
  auto it = pages_.find(pageLabel);
  if (it == pages_.end()) return std::nullopt;
  LessonPageView view;
  for (const Item* item : it->second.items) {
    LessonPageView::Item& shown = view.items.emplace_back();
    shown.control = item->name;
    shown.tapHandler = item->tapHandlerName();
    shown.badge = item->badge;
    if (!item->badge.empty()) shown.badgeFrame = starBadgeFrame(store.gradeOf(item->testId));
  }
  for (const PageButton* b : it->second.buttons) view.buttons.push_back({b->control, b->handler});
  return view;
}

std::vector<LessonPageView::Tap> LessonPageViews::poemTaps() const {
  std::vector<LessonPageView::Tap> taps;
  for (const Item& i : items())
    if (i.kind == ItemKind::Poem) taps.push_back({i.name, i.tapHandlerName()});
  return taps;
}

}  // namespace kh
