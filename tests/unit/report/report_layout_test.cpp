// The report card and its pages as the studio lays them out in the screen document, by the
// layout tests' one rule of overlap (support/screen_layout.h, the lesson pages' too): no
// two controls overlap (the two indicators, which may show together, included), every
// child lies inside its parent, each page lists its lessons in order with four marks, and
// each page's list overflows its window by exactly its drag range, so that at either end
// of the drag the list fills the window and its last row is reachable.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/report_table.h"
#include "support/screen_layout.h"

namespace kh {
namespace {

using test::boxOf;
using test::overlap;

const ScreenDocument& document() { return test::builtScreenDocument(); }

bool inside(const Rect& box, double width, double height) {
  return box.x >= 0 && box.y >= 0 && box.x + box.w <= width + 1e-9 && box.y + box.h <= height + 1e-9;
}

// Siblings never overlap and stay inside their parent (the stage for a screen's own
// controls), all the way down. The list `kar` is longer than its window by design; its
// place is checked apart.
void checkTree(const std::vector<std::shared_ptr<Control>>& siblings, const Control* parent, const std::string& where) {
  const double width = parent ? parent->width : document().width, height = parent ? parent->height : document().height;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    const Control& a = *siblings[i];
    if (a.name() != "kar") {
      EXPECT_TRUE(inside(boxOf(a), width, height)) << where << ": " << a.name() << " leaves its parent";
    }
    for (std::size_t j = i + 1; j < siblings.size(); ++j)
      EXPECT_FALSE(overlap(boxOf(a), boxOf(*siblings[j])))
          << where << ": " << a.name() << " overlaps " << siblings[j]->name();
    checkTree(a.children(), &a, where + "/" + a.name());
  }
}

// A position's controls, the full-screen background left out.
std::vector<std::shared_ptr<Control>> controlsOf(int position) {
  std::vector<std::shared_ptr<Control>> out;
  const PositionSpec* entry = document().position(position);
  if (!entry) return out;
  for (const auto& proto : entry->controls)
    if (proto->name() != "bg_report") out.push_back(proto->clone());
  return out;
}

TEST(ReportLayout, TheCardHasItsControlsAndNoneOverlap) {
  const auto controls = controlsOf(225);
  ASSERT_EQ(document().position(225)->label, "karnameh");
  std::vector<std::string> names;
  for (const auto& c : controls) names.push_back(c->name());
  for (const ReportPage& p : reportPages()) EXPECT_NE(std::find(names.begin(), names.end(), p.button), names.end());
  for (const char* n : {"sendscore_bt", "sendcomp", "errorsend", "back"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  checkTree(controls, nullptr, "karnameh");
}

TEST(ReportLayout, EachPageListsItsLessonsAndItsListOverflowsByItsRange) {
  int position = 226;
  for (const ReportPage& page : reportPages()) {
    SCOPED_TRACE(page.label);
    ASSERT_EQ(document().position(position)->label, page.label);
    const auto controls = controlsOf(position++);
    checkTree(controls, nullptr, page.label);
    Control* window = nullptr;
    for (const auto& c : controls)
      if (c->name() == "kar_window") window = c.get();
    ASSERT_TRUE(window && window->scrollRect);
    Control* kar = window->child("kar");
    ASSERT_TRUE(kar);

    // One row per lesson, in lesson order, each with its four marks.
    const auto lessons = reportLessonsOf(page);
    ASSERT_EQ(kar->children().size(), lessons.size());
    for (std::size_t i = 0; i < lessons.size(); ++i) {
      const Control& row = *kar->children()[i];
      EXPECT_EQ(row.name(), lessons[i].rowName());
      for (const char* mark : {"a", "b", "c", "d"}) {
        const Control* m = row.child(mark);
        ASSERT_TRUE(m) << row.name() << "." << mark;
        EXPECT_EQ(m->kind(), ControlKind::Toggle);
        EXPECT_EQ(m->frame, 1) << "every mark starts off";
      }
    }

    // The list hangs at the top of its window; at the drag's far end its bottom meets
    // the window's bottom: the overflow is the range. Riazi's list fits.
    const double windowH = window->scrollRect->h;
    EXPECT_EQ(kar->y, window->scrollRect->y);
    EXPECT_EQ(kar->width, window->scrollRect->w);
    if (page.drags()) {
      EXPECT_NEAR(kar->height - windowH, page.range, 1e-6);
      const double farEnd = kar->y - page.range;
      EXPECT_NEAR(farEnd + kar->height, window->scrollRect->y + windowH, 1e-6);
    } else {
      EXPECT_LE(kar->height, windowH);
    }
    const Control& last = *kar->children().back();
    EXPECT_LE(last.y + last.height, kar->height) << "the last row lies within the list";
  }
}

}  // namespace
}  // namespace kh
