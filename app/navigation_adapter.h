// The control the screen map itself binds: the `back` control of a book or lesson screen
// that no subsystem sets up.
#pragma once
#include "platform/display/binding.h"

namespace kh {

class NavigationAdapter {
 public:
  explicit NavigationAdapter(Binder& binder) : binder_(binder) {}

  // The screen's back control runs the back rule.
  void bindBack() { binder_.click("back", "back_Clicked"); }

 private:
  Binder& binder_;
};

}  // namespace kh
