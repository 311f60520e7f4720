// The lesson pages' views on their own, without a screen: every page of the item table is
// there with its items and page buttons, and each badge stands at the position of its
// exercise's latest grade in a real score store (no grade, and a stored text that names
// none, at the empty position).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/item_table.h"
#include "catalogue/page_buttons.h"
#include "lessons/grade_rules.h"
#include "lessons/lesson_page_views.h"
#include "platform/base/debug_log.h"
#include "store/sqlite_db.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

struct StoreRig {
  test::TempDir storage{"kh-page-views"};
  DebugLog log;
  ScoreStore store{log, KAHKESHAN_APPDIR, storage.path()};
  StoreRig() { store.initdb(); }
};

TEST(LessonPageViews, EveryItemAndPageButtonStandsOnItsPageInTableOrder) {
  StoreRig rig;
  LessonPageViews pages;
  std::size_t shownItems = 0, shownButtons = 0;
  for (const std::string& label : pages.labels()) {
    auto view = pages.view(label, rig.store);
    ASSERT_TRUE(view) << label;
    const std::vector<const Item*> expected = itemsOnScreen(label);
    ASSERT_EQ(view->items.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(view->items[i].control, expected[i]->name);
      EXPECT_EQ(view->items[i].tapHandler, expected[i]->tapHandlerName());
      EXPECT_EQ(view->items[i].badge, expected[i]->badge);
      EXPECT_EQ(view->items[i].badgeFrame, 1) << expected[i]->name << ": no grade yet";
    }
    for (const LessonPageView::Tap& b : view->buttons) {
      auto it = std::find_if(pageButtons().begin(), pageButtons().end(),
                             [&](const PageButton& p) { return p.control == b.control && p.pageLabel() == label; });
      ASSERT_NE(it, pageButtons().end()) << label << " " << b.control;
      EXPECT_EQ(b.handler, it->handler);
    }
    shownItems += view->items.size();
    shownButtons += view->buttons.size();
  }
  const auto poems = static_cast<std::size_t>(
      std::count_if(items().begin(), items().end(), [](const Item& i) { return i.kind == ItemKind::Poem; }));
  EXPECT_EQ(shownItems + poems, items().size()) << "every item but the poems stands on a lesson page";
  EXPECT_EQ(shownButtons, pageButtons().size());
  EXPECT_EQ(pages.poemTaps().size(), poems);
  EXPECT_FALSE(pages.view("PLANET5", rig.store)) << "a book screen is no lesson page";
  EXPECT_FALSE(pages.hasPage("loader"));
}

TEST(LessonPageViews, EachBadgeShowsTheLatestGradeOfItsExercise) {
  StoreRig rig;
  ASSERT_TRUE(rig.store.writeGrade("o_f2_i1", Grade::Two));
  ASSERT_TRUE(rig.store.writeGrade("o_f2_i1", Grade::Four));  // the latest counts
  ASSERT_TRUE(rig.store.writeGrade("o_f2_az1", Grade::One));  // az items have no badge
  {
    // A damaged database: a score text that names no grade.
    sql::Database db;
    ASSERT_TRUE(db.open(rig.store.workingCopy(), sql::Database::Mode::ReadWrite));
    ASSERT_TRUE(db.exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES ('o_f2_i2', 'null', '04', '')"));
  }
  rig.store.readScore();
  LessonPageViews pages;
  auto view = pages.view("p5_2", rig.store);
  ASSERT_TRUE(view);
  const struct {
    const char* badge;
    int frame;
  } expected[] = {{"o_f2_s1", starBadgeFrame(Grade::Four)}, {"o_f2_s2", 1}};
  for (const auto& e : expected) {
    auto it = std::find_if(view->items.begin(), view->items.end(),
                           [&](const LessonPageView::Item& i) { return i.badge == e.badge; });
    ASSERT_NE(it, view->items.end()) << e.badge;
    EXPECT_EQ(it->badgeFrame, e.frame) << e.badge;
  }
  EXPECT_EQ(*rig.store.slot("o_f2_i2v"), "04") << "the slot keeps the stored text as it is";
  EXPECT_FALSE(rig.store.gradeOf("o_f2_i2"));
  EXPECT_EQ(rig.store.gradeOf("o_f2_i1"), Grade::Four);
  EXPECT_EQ(std::count_if(view->items.begin(), view->items.end(),
                          [](const LessonPageView::Item& i) { return i.badge.empty(); }),
            2)
      << "the animation and the az item show no badge";
}

}  // namespace
}  // namespace kh
