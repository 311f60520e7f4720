// The lesson screens and their items. Every entry of a lesson page (from its book screen,
// from a page button, back from the player) sets each badge of the page to the star
// position of its exercise's score slot, binds every item's tap to its own handler, the
// back control to the back rule and, on riazi pages, the page buttons. One handler per
// item (`<item>_Clicked`) opens the item's movie in the player; the three olum poems are
// bound on every entry of their book screen, after its lesson tiles, and open only when
// their movie is on the device. Nothing is kept between visits but the bindings'
// tables, which come from the built-in item table.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "catalogue/item_table.h"
#include "catalogue/page_buttons.h"
#include "lessons/lesson_page_views.h"
#include "lessons/lesson_screens_adapter.h"
#include "lessons/player.h"
#include "platform/base/field_source.h"
#include "store/score_store.h"

namespace kh {

class LessonScreens : public FieldSource {
 public:
  LessonScreens(DebugLog& log, const Settings& settings, const AppPaths& paths, Timeline& timeline, Binder& binder,
                Player& player, ScoreStore& store);

  // The set-up of every lesson page's position, and the poem taps added to the olum book
  // screen's set-up (after the book screen's own).
  void bindSetups(Timeline& timeline);
  // Set-up of one page, by its label ("p5_2", "p6_5_2"): its view drawn.
  void setupLessonPage(const std::string& pageLabel);
  const LessonPageViews& pages() const { return pages_; }
  // The olum book screen: each poem tile's tap to its handler.
  void bindPoemTaps();

  // An item's tap: its movie in the player, with its test id and seek-bar flag.
  void itemTapped(const Item& item);
  // A poem's tap: opens the poem only when its movie is in app storage.
  void poemTapped(const Item& item);
  // A page button: one position forward or back.
  void pageStep(const PageButton& button);

  void registerHandlers(HandlerRegistry& handlers);
  // "<test id>v" for every exercise and az item: its latest score, or "" while unset.
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  DebugLog& log_;
  const Settings& settings_;
  const AppPaths& paths_;
  Timeline& timeline_;
  LessonScreensAdapter adapter_;
  Player& player_;
  ScoreStore& store_;
  LessonPageViews pages_;
};

}  // namespace kh
