// The book pages: each row's mark shows its average, the list drags vertically within the
// page's range (riazi's not at all), and any release ends the drag. The mark rule and the
// list's entry place also on the pages' model alone.
#include "catalogue/report_table.h"
#include "report/report_pages.h"
#include "report_fixture.h"

namespace kh::test {
namespace {

TEST(ReportPagesModel, EachAverageHasOneMarkAndNoneOutsideOneToFour) {
  struct Case {
    int average;
    std::optional<int> mark;  // 0 .. 3 for a .. d
  } cases[] = {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, std::nullopt}, {5, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ReportPages::markOf(c.average), c.mark) << c.average;
}

TEST(ReportPagesModel, TheListsEntryPlaceIsUnsetUntilAPageThatDragsIsEntered) {
  DebugLog log;
  LessonAverages averages(log);
  ReportPages pages(averages);
  EXPECT_EQ(pages.field("xpos"), "");
  EXPECT_EQ(pages.field("ypos"), "");
  EXPECT_EQ(pages.field("k_d_f1"), std::nullopt) << "the averages are not the pages' fields";
  EXPECT_EQ(pages.shownAverage(reportLessonsOf(reportPages()[0])[0]), 0) << "0 until the card was first opened";
  pages.setListEntry(12, -40.5);
  EXPECT_EQ(pages.field("xpos"), "12");
  EXPECT_EQ(pages.field("ypos"), "-40.5");
}

TEST_F(ReportTest, EachRowShowsItsAverageAsOneMark) {
  makeApp();
  // Dikte lessons 1..5 average 4, 3, 2, 1 and 0.
  grade({{"d_f1_i1", "4"},
         {"d_f1_i2", "4"},
         {"d_f2_i1", "4"},
         {"d_f2_i2", "2"},
         {"d_f3_i1", "2"},
         {"d_f3_i2", "2"},
         {"d_f4_i1", "1"},
         {"d_f4_i2", "1"},
         {"d_f5_i1", "1"}});
  openCard();
  tap("k_dikte_bt");
  ASSERT_EQ(platform->timeline.currentLabel(), "k_dikte");
  struct Row {
    const char* row;
    const char* on;  // the one mark in state 2, or "" for none
  } rows[] = {{"k_d_f1m", "a"}, {"k_d_f2m", "b"}, {"k_d_f3m", "c"}, {"k_d_f4m", "d"}, {"k_d_f5m", ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    for (const char* mark : {"a", "b", "c", "d"}) {
      Control* m = control(std::string(r.row) + "." + mark);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->frame, std::string(mark) == r.on ? 2 : 1) << mark;
    }
  }
  // The marks come from the fresh controls of every entry: nothing is left from before.
  card->pagesAdapter().showMark(control("k_d_f5m"), 5);
  EXPECT_EQ(control("k_d_f5m.a")->frame, 1) << "a value outside 1..4 shows no mark";
}

TEST_F(ReportTest, TheListDragsUpByThePagesRangeAndNoFurther) {
  makeApp();
  openCard();
  struct Page {
    const char* label;
    double range;
  } pages[] = {{"k_qoran", 300},  {"k_olum", 300},    {"k_farsi", 300},
               {"k_dikte", 1300}, {"k_ejtemai", 600}, {"k_riazi", 0}};
  Stage& stage = platform->stage;
  for (const Page& p : pages) {
    SCOPED_TRACE(p.label);
    enter("karnameh");
    enter(p.label);
    Control* kar = control("kar");
    ASSERT_TRUE(kar);
    const double x0 = kar->x, y0 = kar->y;
    const Rect shown = kar->shownBounds();
    const double px = shown.x + shown.w / 2, py = shown.y + shown.h / 2;
    stage.pointerDown(px, py);
    stage.pointerMove(px + 40, py - 5000);
    EXPECT_EQ(kar->y, y0 - p.range);
    EXPECT_EQ(kar->x, x0) << "the list moves vertically only";
    stage.pointerMove(px, py + 5000);
    EXPECT_EQ(kar->y, y0) << "never below its entry position";
    stage.pointerMove(px, py - 100);
    stage.pointerUp(px, py - 100);
    EXPECT_EQ(kar->y, p.range > 0 ? y0 - 100 : y0) << "the list stays where it was let go";
    if (p.range > 0) {
      EXPECT_EQ(field("xpos"), fieldNumber(x0));
      EXPECT_EQ(field("ypos"), fieldNumber(y0));
    }
  }
}

TEST_F(ReportTest, AReleaseAwayFromTheListEndsItsDrag) {
  makeApp();
  openCard();
  enter("k_dikte");
  Stage& stage = platform->stage;
  Control* kar = control("kar");
  const Rect shown = kar->shownBounds();
  const double px = shown.x + shown.w / 2, py = shown.y + shown.h / 2;
  stage.pointerDown(px, py);
  // Up to the drag's limit and on, until the finger is over the title, and let go there.
  stage.pointerMove(px, py - 2000);
  EXPECT_EQ(kar->y, -1300);
  Control* title = control("page_title");
  const Rect t = title->stageBounds();
  stage.pointerUp(t.x + t.w / 2, t.y + t.h / 2);
  const double left = kar->y;
  EXPECT_EQ(stage.dragged(), nullptr);
  stage.pointerMove(px, py + 300);
  EXPECT_EQ(kar->y, left) << "the list no longer follows the pointer";
  // The next press drags again from where the list stands.
  stage.pointerDown(px, py);
  stage.pointerMove(px, py + 50);
  EXPECT_EQ(kar->y, left + 50);
  stage.pointerUp(px, py + 50);
}

}  // namespace
}  // namespace kh::test
