/*
 * Puts a lesson page's view on the controls: badge frames are written directly, while taps are
 * bound by handler name.
 */
#include "lessons/lesson_screens_adapter.h"

namespace kh {

void LessonScreensAdapter::drawPage(const LessonPageView& page) {
  for (const LessonPageView::Item& item : page.items) {
    // A badge whose control is not found is skipped; the item's tap is still bound.
    if (!item.badge.empty())
      if (Control* badge = binder_.control(item.badge)) badge->frame = item.badgeFrame;
    binder_.click(item.control, item.tapHandler);
  }
  binder_.click("back", "back_Clicked");
  bindTaps(page.buttons);
}

void LessonScreensAdapter::bindTaps(const std::vector<LessonPageView::Tap>& taps) {
  for (const LessonPageView::Tap& tap : taps) binder_.click(tap.control, tap.handler);
}

}  // namespace kh
