// The stage: the root of the display tree, its stage-wide events (per-frame, swipe, key and
// stage-release, each a list of named listeners) and the pointer input it hands to the
// controls: hit-testing, press, release, click and drag.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/control.h"

namespace kh {

// A list of named listeners of one stage-wide event; adding a name twice has no effect.
template <typename... Args>
class NamedListeners {
 public:
  bool add(const std::string& name, std::function<void(Args...)> fn) {
    for (auto& [n, f] : items_)
      if (n == name) return false;
    items_.emplace_back(name, std::move(fn));
    return true;
  }
  void remove(const std::string& name) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (it->first == name) {
        items_.erase(it);
        return;
      }
  }
  bool has(const std::string& name) const {
    for (auto& [n, f] : items_)
      if (n == name) return true;
    return false;
  }
  std::size_t size() const { return items_.size(); }
  // Calls every listener; a listener removed by an earlier one in the same pass is skipped.
  void fire(Args... args) {
    auto snapshot = items_;
    for (auto& [n, f] : snapshot)
      if (has(n)) f(args...);
  }

 private:
  std::vector<std::pair<std::string, std::function<void(Args...)>>> items_;
};

struct KeyEvent {
  std::string key;  // "back" for the OS back key, else the key's name
  bool defaultPrevented = false;
  void preventDefault() { defaultPrevented = true; }
};

// The stage: the root of the display, stage-wide events and pointer dispatch.
class Stage {
 public:
  Stage(double width, double height);

  double width() const { return width_; }
  double height() const { return height_; }
  Control& root() { return *root_; }
  // Puts a control on top of the display, owned by code from now on (it no longer leaves
  // with the position that placed it).
  void putOnTop(const std::shared_ptr<Control>& c);
  // Takes a control off the display if it is on it; returns whether it was.
  bool removeFromDisplay(Control* c);
  bool onDisplay(const Control* c) const { return c && root_->contains(c); }

  NamedListeners<> frameListeners;
  NamedListeners<int> swipeListeners;  // horizontal direction: 1 right, -1 left, 0 vertical
  NamedListeners<KeyEvent&> keyListeners;
  NamedListeners<double, double> releaseListeners;  // a release anywhere on the stage

  // The topmost shown, interactive control containing the point (children before parents,
  // later siblings before earlier ones); nullptr for none.
  Control* hitTest(double sx, double sy) const;

  // Pointer input from the frontend or the scenario runner, in layout coordinates.
  void pointerDown(double sx, double sy);
  void pointerMove(double sx, double sy);
  void pointerUp(double sx, double sy);
  // The stroke was taken by a system gesture (the back swipe): a release as pointerUp
  // gives, so a drag ends, but no click.
  void pointerCancel(double sx, double sy);
  // The control a press started on while the pointer is still down over it (the pressed
  // look of buttons); nullptr otherwise.
  Control* pressedUnderPointer() const { return pressedOver_ ? pressed_.lock().get() : nullptr; }
  // Press / release / click at the centre of a control, bypassing hit-testing.
  void pressOn(Control& c, double dx = 0);
  void releaseOn(Control& c, double dx = 0);
  void clickOn(Control& c);

  // Drags a control with the pointer, its x (and y unless lockY) kept inside bounds
  // (in the control's parent coordinates). The point of the control under the latest
  // press stays under the pointer.
  void startDrag(Control& c, Rect bounds, bool lockX = false, bool lockY = false);
  void stopDrag();
  Control* dragged() const { return drag_.get(); }

  // A frame tick: self-playing clips move on one frame, then the per-frame listeners run.
  void frame();
  void swipe(int direction) { swipeListeners.fire(direction); }
  // Returns true when the default action of the key was cancelled.
  bool key(const std::string& name);

 private:
  void bubble(PointerEventType type, Control* target, double sx, double sy);
  void release(double sx, double sy, bool mayClick);
  void moveDragged(double sx, double sy);

  double width_, height_;
  std::shared_ptr<Control> root_;
  std::weak_ptr<Control> pressed_;
  bool pressedOver_ = false;  // the pointer is over the pressed control
  std::shared_ptr<Control> drag_;
  Rect dragBounds_;
  bool dragLockX_ = false, dragLockY_ = false;
  double dragOffsetX_ = 0, dragOffsetY_ = 0;
  double pressX_ = 0, pressY_ = 0;  // where the latest press came down
};

}  // namespace kh
