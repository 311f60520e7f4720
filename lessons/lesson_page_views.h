// What the lesson pages show, apart from the screen: for each page of the item table its
// items (each with its tap handler and star badge) and page buttons, and for one entry of a
// page the badge positions that the latest grades give. The lesson screens' adapter draws
// these views.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/item_table.h"
#include "catalogue/page_buttons.h"
#include "store/score_store.h"

namespace kh {

// One entry of a lesson page: its items' badges and taps, in the item table's order, then
// (drawn after the back control) the page buttons.
struct LessonPageView {
  struct Item {
    std::string control;
    std::string tapHandler;
    std::string badge;  // empty for an item without a badge
    int badgeFrame = 1;
  };
  struct Tap {
    std::string control;
    std::string handler;
  };
  std::vector<Item> items;
  std::vector<Tap> buttons;
};

class LessonPageViews {
 public:
  // Every page of every lesson, with its items and page buttons from the built-in tables.
  LessonPageViews();

  // The page labels ("p5_2", "p6_5_2"), in order.
  std::vector<std::string> labels() const;
  bool hasPage(const std::string& pageLabel) const { return pages_.count(pageLabel) != 0; }
  // The page now: each badge at the star position of its exercise's latest grade. Nothing
  // for a label of no page.
  std::optional<LessonPageView> view(const std::string& pageLabel, const ScoreStore& store) const;
  // The poem tiles of the olum book screen and their handlers.
  std::vector<LessonPageView::Tap> poemTaps() const;

 private:
  struct Page {
    std::vector<const Item*> items;
    std::vector<const PageButton*> buttons;
  };
  std::map<std::string, Page> pages_;  // by page label
};

}  // namespace kh
