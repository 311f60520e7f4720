// The stage: hit-testing, pointer input turned into control events, dragging, frame ticks
// and keys.
#include "platform/display/stage.h"

#include <algorithm>

#include "platform/display/scroll_window.h"

namespace kh {

Stage::Stage(double width, double height)
    : width_(width), height_(height), root_(Control::make("stage", ControlKind::Container)) {
  root_->width = width;
  root_->height = height;
}

namespace {
// The point must lie in a control's scroll window before its children are asked, so nested windows
// narrow the area step by step. A hidden control hides its whole subtree from taps.
Control* hitTestIn(const std::shared_ptr<Control>& c, double sx, double sy) {
  if (!c->visible) return nullptr;
  // Children outside a scroll window are not shown, so they take no taps.
  if (!c->scrollRect || scrollWindowOnStage(*c).contains(sx, sy)) {
    const auto& kids = c->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (Control* hit = hitTestIn(*it, sx, sy)) return hit;
  }
  if (!c->interactive) return nullptr;
  // A control without a positive size takes no taps itself, though its children still can.
  if (c->width <= 0 || c->height <= 0) return nullptr;
  return c->stageBounds().contains(sx, sy) ? c.get() : nullptr;
}
}  // namespace

// Starts at the root's children, so the root is never a hit and empty stage gives null.
Control* Stage::hitTest(double sx, double sy) const {
  const auto& kids = root_->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Control* hit = hitTestIn(*it, sx, sy)) return hit;
  return nullptr;
}

void Stage::bubble(PointerEventType type, Control* target, double sx, double sy) {
  if (!target) return;
  // Keep the whole chain alive: a handler may take controls off the display.
  std::vector<std::shared_ptr<Control>> chain;
  // Each control in the chain gets the event in turn, from the target outwards; target stays the
  // same while dispatch sets currentTarget.
  for (Control* c = target; c && c != root_.get(); c = c->parent()) chain.push_back(c->shared_from_this());
  for (auto& c : chain) {
    PointerEvent e;
    e.type = type;
    e.stageX = sx;
    e.stageY = sy;
    e.target = target;
    c->dispatch(e);
  }
}

void Stage::pointerDown(double sx, double sy) {
  // Kept for startDrag, which measures its grab offset from this position.
  pressX_ = sx;
  pressY_ = sy;
  Control* hit = hitTest(sx, sy);
  pressed_ = hit ? hit->weak_from_this() : std::weak_ptr<Control>();
  pressedOver_ = hit != nullptr;
  bubble(PointerEventType::Press, hit, sx, sy);
}

void Stage::moveDragged(double sx, double sy) {
  if (!drag_) return;
  double px = 0, py = 0;
  drag_->stageToParent(sx, sy, px, py);
  // The bounds are in the parent's coordinates and limit the control's origin, not its far edge.
  // Their width and height must not be negative, because std::clamp needs its lower limit first.
  if (!dragLockX_) drag_->x = std::clamp(px - dragOffsetX_, dragBounds_.x, dragBounds_.x + dragBounds_.w);
  if (!dragLockY_) drag_->y = std::clamp(py - dragOffsetY_, dragBounds_.y, dragBounds_.y + dragBounds_.h);
}

void Stage::pointerMove(double sx, double sy) {
  moveDragged(sx, sy);
  if (auto p = pressed_.lock()) {
    // Over the pressed control as a release there would click it.
    Control* hit = hitTest(sx, sy);
    pressedOver_ = hit && (hit == p.get() || p->contains(hit) || hit->contains(p.get()));
    bubble(PointerEventType::Drag, p.get(), sx, sy);
  }
}

void Stage::pointerUp(double sx, double sy) { release(sx, sy, true); }

// Handlers still get the Release and the stage listeners still fire; only the Click is left out.
void Stage::pointerCancel(double sx, double sy) { release(sx, sy, false); }

// Release goes to whatever lies under the pointer, Click to the control that was pressed. The drag
// moves first so that the hit test sees its final place, and it goes on until stopDrag.
void Stage::release(double sx, double sy, bool mayClick) {
  moveDragged(sx, sy);
  Control* hit = hitTest(sx, sy);
  auto pressed = pressed_.lock();
  pressed_.reset();
  pressedOver_ = false;
  bubble(PointerEventType::Release, hit, sx, sy);
  releaseListeners.fire(sx, sy);
  // A click is a press and a release on the same control.
  if (mayClick && hit && pressed && (hit == pressed.get() || pressed->contains(hit) || hit->contains(pressed.get())))
    bubble(PointerEventType::Click, pressed.get(), sx, sy);
}

void Stage::pressOn(Control& c, double dx) {
  Rect b = c.stageBounds();
  double sx = b.x + b.w / 2 + dx, sy = b.y + b.h / 2;
  pressed_ = c.weak_from_this();
  pressedOver_ = true;
  bubble(PointerEventType::Press, &c, sx, sy);
}

// Ends a press without a Click, even on the control that was pressed; clickOn is the call that
// sends one.
void Stage::releaseOn(Control& c, double dx) {
  Rect b = c.stageBounds();
  double sx = b.x + b.w / 2 + dx, sy = b.y + b.h / 2;
  moveDragged(sx, sy);
  pressed_.reset();
  pressedOver_ = false;
  bubble(PointerEventType::Release, &c, sx, sy);
  releaseListeners.fire(sx, sy);
}

void Stage::clickOn(Control& c) {
  Rect b = c.stageBounds();
  double sx = b.x + b.w / 2, sy = b.y + b.h / 2;
  // Press or Release handlers may remove the control, which must still exist for the Click at the
  // end.
  auto keep = c.shared_from_this();
  pressed_ = c.weak_from_this();
  bubble(PointerEventType::Press, &c, sx, sy);
  pressed_.reset();
  pressedOver_ = false;
  bubble(PointerEventType::Release, &c, sx, sy);
  releaseListeners.fire(sx, sy);
  bubble(PointerEventType::Click, &c, sx, sy);
}

void Stage::putOnTop(const std::shared_ptr<Control>& c) {
  if (!c) return;
  c->placedFrom = 0;
  c->placedUntil = 0;
  // addChild takes the control out of its old place first, so one already on the stage moves to
  // the top.
  root_->addChild(c);
}

bool Stage::removeFromDisplay(Control* c) {
  if (!c || !c->parent() || !onDisplay(c)) return false;
  return c->parent()->removeChild(c);
}

void Stage::startDrag(Control& c, Rect bounds, bool lockX, bool lockY) {
  // A shared pointer, so the dragged control stays alive until stopDrag or the next startDrag,
  // even if it leaves the display.
  drag_ = c.shared_from_this();
  dragBounds_ = bounds;
  dragLockX_ = lockX;
  dragLockY_ = lockY;
  // The control keeps its place under the finger that pressed it: no jump at the start.
  double px = 0, py = 0;
  c.stageToParent(pressX_, pressY_, px, py);
  dragOffsetX_ = px - c.x;
  dragOffsetY_ = py - c.y;
}

void Stage::stopDrag() { drag_.reset(); }

namespace {
void advanceClips(Control& c) {
  if (c.autoPlay && c.totalFrames > 1) c.frame = c.frame % c.totalFrames + 1;
  // Hidden controls and clips that do not play themselves are walked too, so nested clips keep
  // running.
  for (const auto& ch : c.children()) advanceClips(*ch);
}
}  // namespace

void Stage::frame() {
  // Clips step before the listeners fire, so listeners see the new frame numbers.
  advanceClips(*root_);
  frameListeners.fire();
}

bool Stage::key(const std::string& name) {
  KeyEvent e;
  e.key = name;
  keyListeners.fire(e);
  // Tells the caller whether a listener has claimed the key.
  return e.defaultPrevented;
}

}  // namespace kh
