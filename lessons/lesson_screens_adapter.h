// The lesson screens' screen side: the only code of the lesson screens that touches
// controls. It draws a lesson page's view (each badge at its star position, each item's tap
// bound to its handler, the back control and the page buttons) and binds the poem taps.
#pragma once
#include <string>
#include <vector>

#include "platform/display/binding.h"

namespace kh {

// What one entry of a lesson page shows: its items' badges and taps, in the item table's
// order, then the back control and the page buttons.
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

class LessonScreensAdapter {
 public:
  explicit LessonScreensAdapter(Binder& binder) : binder_(binder) {}

  void drawPage(const LessonPageView& page);
  void bindTaps(const std::vector<LessonPageView::Tap>& taps);

 private:
  Binder& binder_;
};

}  // namespace kh
