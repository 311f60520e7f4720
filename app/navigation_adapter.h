// The controls the screen map itself looks at: the `back` control of a book or lesson
// screen that no subsystem sets up, and the download button and progress control that
// guard the jump into a lesson.
#pragma once
#include "platform/display/binding.h"
#include "platform/display/display.h"

namespace kh {

class NavigationAdapter {
 public:
  explicit NavigationAdapter(Binder& binder) : binder_(binder) {}

  // The screen's back control runs the back rule.
  void bindBack() { binder_.click("back", "back_Clicked"); }
  // Neither control is shown (a missing one is not).
  static bool bothHidden(const Control* downloadButton, const Control* progressControl) {
    return !(downloadButton && downloadButton->visible) && !(progressControl && progressControl->visible);
  }

 private:
  Binder& binder_;
};

}  // namespace kh
