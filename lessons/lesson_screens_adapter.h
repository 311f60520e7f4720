// The lesson screens' screen side: the only code of the lesson screens that touches
// controls. It draws a lesson page's view (each badge at its star position, each item's tap
// bound to its handler, the back control and the page buttons) and binds the poem taps.
#pragma once
#include <string>
#include <vector>

#include "lessons/lesson_page_views.h"
#include "platform/display/binding.h"

namespace kh {

class LessonScreensAdapter {
 public:
  explicit LessonScreensAdapter(Binder& binder) : binder_(binder) {}

  void drawPage(const LessonPageView& page);
  void bindTaps(const std::vector<LessonPageView::Tap>& taps);

 private:
  Binder& binder_;
};

}  // namespace kh
