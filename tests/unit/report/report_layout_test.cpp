// The report card and its pages as the studio lays them out in the screen document: no
// two controls overlap (the two indicators, which may show together, included), every
// child lies inside its parent, each page lists its lessons in order with four marks, and
// each page's list overflows its window by exactly its drag range, so that at either end
// of the drag the list fills the window and its last row is reachable.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "report/report_table.h"

namespace kh {
namespace {

bool overlap(const Control& a, const Control& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Control& child, const Control& parent) {
  return child.x >= 0 && child.y >= 0 && child.x + child.width <= parent.width + 1e-9 &&
         child.y + child.height <= parent.height + 1e-9;
}

// Siblings never overlap and children stay inside their parent, all the way down. The
// list `kar` is longer than its window by design; its place is checked apart.
void checkTree(const std::vector<std::shared_ptr<Control>>& siblings, const Control* parent, const std::string& where) {
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    const Control& a = *siblings[i];
    if (parent && a.name() != "kar") {
      EXPECT_TRUE(inside(a, *parent)) << where << ": " << a.name() << " leaves " << parent->name();
    }
    for (std::size_t j = i + 1; j < siblings.size(); ++j)
      EXPECT_FALSE(overlap(a, *siblings[j])) << where << ": " << a.name() << " overlaps " << siblings[j]->name();
    checkTree(a.children(), &a, where + "/" + a.name());
  }
}

const ScreenDocument& document() {
  static const ScreenDocument doc = [] {
    std::string error;
    auto d = Platform::loadDocument(AppPaths{KAHKESHAN_APPDIR, "/nonexistent"}, error);
    EXPECT_TRUE(d) << error;
    return d ? std::move(*d) : ScreenDocument{};
  }();
  return doc;
}

// A position's controls, the full-screen background left out.
std::vector<std::shared_ptr<Control>> controlsOf(int position) {
  std::vector<std::shared_ptr<Control>> out;
  const PositionSpec* spec = document().position(position);
  if (!spec) return out;
  for (const auto& proto : spec->controls)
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
