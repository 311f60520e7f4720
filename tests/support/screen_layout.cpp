/*
 * Gives layout tests the build's real screen document, loaded once per process and shared, and the
 * rectangle arithmetic that tells whether two controls cover each other.
 */
#include "support/screen_layout.h"

#include <gtest/gtest.h>

namespace kh::test {

const ScreenDocument& builtScreenDocument() {
  static const ScreenDocument doc = [] {
    std::string error;
    auto d = ScreenDocument::load(std::filesystem::path(KAHKESHAN_APPDIR) / "assets" / "screens.json", error);
    EXPECT_TRUE(d) << error;
    return d ? *d : ScreenDocument{};
  }();
  return doc;
}

Rect boxOf(const Control& c) { return Rect{c.x, c.y, c.width * c.scaleX, c.height * c.scaleY}; }

bool overlap(const Rect& a, const Rect& b) {
  // Strict comparisons: boxes that only share an edge do not overlap, such as one from x 0 to 10
  // and one starting at 10.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace kh::test
