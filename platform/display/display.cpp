/*
 * Keeps a tree of controls, finds the one under a stage position and sends pointer events up from
 * it. Parents own their children through shared pointers while a child holds a plain pointer back,
 * so a change of the tree has to update both sides. A press goes from hitTest through bubble to
 * dispatch, and pressed_ remembers its control so that release can decide on a click. startDrag
 * relies on the position stored by the last pointerDown, and moveDragged runs before a later move
 * or release is hit-tested.
 */
#include "platform/display/display.h"

#include <algorithm>
#include <cmath>

#include "platform/base/transfer_progress.h"

namespace kh {

namespace {
struct KindName {
  ControlKind kind;
  const char* name;
};
// Both lookups read this table: a kind left out of it would be named "container" and could not be
// parsed.
constexpr KindName kKindNames[] = {
    {ControlKind::Container, "container"}, {ControlKind::Button, "button"},     {ControlKind::Toggle, "toggle"},
    {ControlKind::Text, "text"},           {ControlKind::Progress, "progress"}, {ControlKind::Clip, "clip"},
    {ControlKind::Picture, "picture"},     {ControlKind::Movie, "movie"},
};
}  // namespace

const char* controlKindName(ControlKind kind) {
  for (const auto& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "container";
}

// The match is exact, case included. On an unknown name kind keeps the caller's value.
bool parseControlKind(const std::string& text, ControlKind& kind) {
  for (const auto& k : kKindNames)
    if (text == k.name) {
      kind = k.kind;
      return true;
    }
  return false;
}

Control::Control(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}

// Other owners may keep a child alive after its parent is gone, so the back pointers are cleared;
// otherwise walks up the tree would follow a dead parent.
Control::~Control() {
  for (auto& c : children_) c->parent_ = nullptr;
}

// Gives 0 when the source is gone or its total is not positive, which also avoids dividing by
// zero. 30 of 120 bytes give 0.25, and more bytes than the total give 1.
double Control::progressValue() const {
  auto p = progressSource.lock();
  if (!p || p->bytesTotal <= 0) return 0.0;
  return std::clamp(static_cast<double>(p->bytesLoaded) / static_cast<double>(p->bytesTotal), 0.0, 1.0);
}

// Moves the child here from its old parent, so it never sits in two lists, and makes it the last,
// topmost child. The child must not be an ancestor of this control, or walks along parent_ would
// never end.
void Control::addChild(const std::shared_ptr<Control>& child) {
  if (!child || child.get() == this) return;
  auto keep = child;  // removing from the old parent must not destroy it
  if (child->parent_) child->parent_->removeChild(child.get());
  child->parent_ = this;
  children_.push_back(keep);
}

// The index counts after the child has left its old place: moving a to index 2 in [a, b, c] first
// leaves [b, c] and then gives [b, c, a]. An index past the end appends.
void Control::insertChild(const std::shared_ptr<Control>& child, std::size_t index) {
  if (!child || child.get() == this) return;
  auto keep = child;
  if (child->parent_) child->parent_->removeChild(child.get());
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), keep);
}

bool Control::removeChild(Control* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      // Cleared before the erase, which may drop the last owner and destroy the child.
      child->parent_ = nullptr;
      children_.erase(it);
      return true;
    }
  }
  return false;
}

void Control::removeAllChildren() {
  for (auto& c : children_) c->parent_ = nullptr;
  children_.clear();
}

// The walk starts at the parent, so a control does not contain itself, and null gives false.
bool Control::contains(const Control* descendant) const {
  for (const Control* p = descendant ? descendant->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

// Follows a dotted path one level per name: "panel.ok" takes the first child named panel and looks
// for ok in it. If that panel has no ok, a second child named panel is not tried.
Control* Control::child(const std::string& path) const {
  auto dot = path.find('.');
  std::string head = dot == std::string::npos ? path : path.substr(0, dot);
  for (const auto& c : children_) {
    if (c->name_ == head) {
      if (dot == std::string::npos) return c.get();
      return c->child(path.substr(dot + 1));
    }
  }
  return nullptr;
}

std::shared_ptr<Control> Control::childShared(const std::string& name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// Checks all direct children before going deeper, so a near match wins over one nested in an
// earlier sibling. Below that the search goes subtree by subtree.
Control* Control::find(const std::string& name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  for (const auto& c : children_)
    if (Control* f = c->find(name)) return f;
  return nullptr;
}

// True only if root is reached and every control on the way, both ends included, is visible. A
// control outside root's tree, or a null root, gives false.
bool Control::shownUnder(const Control* root) const {
  const Control* c = this;
  for (; c && c != root; c = c->parent_)
    if (!c->visible) return false;
  return c == root && root && root->visible;
}

namespace {
// The control's own origin on the stage and its scale there, parents' offsets, scales and
// scroll windows applied.
void stageOrigin(const Control& c, double& ox, double& oy, double& sx, double& sy) {
  ox = c.x;
  oy = c.y;
  sx = c.scaleX;
  sy = c.scaleY;
  // Works outwards from the innermost parent. With x 10 in a parent at 100, scale 2 and scrolled
  // by 5, the origin is 100 + (10 - 5) * 2 = 110. The control's own scroll window is left out,
  // since it shifts only the children.
  for (const Control* p = c.parent(); p; p = p->parent()) {
    double scrollX = p->scrollRect ? p->scrollRect->x : 0, scrollY = p->scrollRect ? p->scrollRect->y : 0;
    ox = p->x + (ox - scrollX) * p->scaleX;
    oy = p->y + (oy - scrollY) * p->scaleY;
    sx *= p->scaleX;
    sy *= p->scaleY;
  }
}

// A negative scale gives a negative size; x 100 with width -40 becomes x 60 with width 40, so the
// edges can be compared.
Rect normalized(double x, double y, double w, double h) {
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  return Rect{x, y, w, h};
}

// Where the scroll window of c lies on the stage (c must have one).
Rect scrollWindowOnStage(const Control& c) {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  stageOrigin(c, ox, oy, sx, sy);
  return normalized(ox, oy, c.scrollRect->w * sx, c.scrollRect->h * sy);
}
}  // namespace

Rect Control::stageBounds() const {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  stageOrigin(*this, ox, oy, sx, sy);
  return Rect{ox, oy, width * sx, height * sy};
}

// Cuts the stage bounds by the scroll window of each ancestor in turn. Where nothing overlaps, the
// width or height is 0 rather than negative. Visibility is not looked at.
Rect Control::shownBounds() const {
  Rect r = stageBounds();
  for (const Control* p = parent(); p; p = p->parent()) {
    if (!p->scrollRect) continue;
    const Rect w = scrollWindowOnStage(*p);
    const double left = std::max(r.x, w.x), top = std::max(r.y, w.y);
    const double right = std::min(r.x + r.w, w.x + w.w), bottom = std::min(r.y + r.h, w.y + w.h);
    r = Rect{left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  }
  return r;
}

// The inverse of stageOrigin for the parent's coordinates, so it runs from the outermost parent
// inwards. With a parent at 100, scale 2, scrolled by 5, stage x 110 gives (110 - 100) / 2 + 5 =
// 10.
void Control::stageToParent(double sx, double sy, double& px, double& py) const {
  px = sx;
  py = sy;
  std::vector<const Control*> chain;
  for (const Control* p = parent_; p; p = p->parent_) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Control* p = *it;
    // A scale of 0 cannot be undone, so it counts as 1 to avoid dividing by zero.
    px = (px - p->x) / (p->scaleX == 0 ? 1 : p->scaleX) + (p->scrollRect ? p->scrollRect->x : 0);
    py = (py - p->y) / (p->scaleY == 0 ? 1 : p->scaleY) + (p->scrollRect ? p->scrollRect->y : 0);
  }
}

// The first function bound under a name stays; to replace it, unbind the name first.
void Control::bind(PointerEventType type, const std::string& handlerName, PointerHandler fn) {
  auto& list = handlers_[type];
  for (auto& [n, f] : list)
    if (n == handlerName) return;
  list.emplace_back(handlerName, std::move(fn));
}

void Control::unbind(PointerEventType type, const std::string& handlerName) {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.first == handlerName; }), list.end());
}

bool Control::hasHandler(PointerEventType type, const std::string& handlerName) const {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) return false;
  for (auto& [n, f] : it->second)
    if (n == handlerName) return true;
  return false;
}

std::size_t Control::handlerCount(PointerEventType type) const {
  auto it = handlers_.find(type);
  return it == handlers_.end() ? 0 : it->second.size();
}

bool Control::hasAnyHandler() const {
  for (auto& [t, list] : handlers_)
    if (!list.empty()) return true;
  return false;
}

// Needs the control to be owned by a shared_ptr, as shared_from_this throws otherwise.
void Control::dispatch(PointerEvent event) {
  auto it = handlers_.find(event.type);
  if (it == handlers_.end()) return;
  auto keepAlive = shared_from_this();  // a handler may remove this control
  // Handlers may bind and unbind while this runs, so the loop walks a copy. One unbound by an
  // earlier handler is skipped by the hasHandler check, and one newly bound waits for the next
  // event.
  auto snapshot = it->second;
  event.currentTarget = this;
  for (auto& [n, f] : snapshot)
    if (hasHandler(event.type, n)) f(event);
}

// Copies the look, the placement span and the whole subtree, but not the handlers, the progress
// source or the parent. A new instance must have its behaviour bound again.
std::shared_ptr<Control> Control::clone() const {
  auto c = std::make_shared<Control>(name_, kind_);
  c->x = x;
  c->y = y;
  c->width = width;
  c->height = height;
  c->scaleX = scaleX;
  c->scaleY = scaleY;
  c->scrollRect = scrollRect;
  c->visible = visible;
  c->frame = frame;
  c->totalFrames = totalFrames;
  c->text = text;
  c->font = font;
  c->fontSize = fontSize;
  c->color = color;
  c->align = align;
  c->art = art;
  c->fill = fill;
  c->image = image;
  c->interactive = interactive;
  c->autoPlay = autoPlay;
  c->placedFrom = placedFrom;
  c->placedUntil = placedUntil;
  for (const auto& ch : children_) c->addChild(ch->clone());
  return c;
}

Stage::Stage(double width, double height)
    : width_(width), height_(height), root_(Control::make("stage", ControlKind::Container)) {
  root_->width = width;
  root_->height = height;
}

namespace {
Control* hitTestIn(const std::shared_ptr<Control>& c, double sx, double sy) {
  if (!c->visible) return nullptr;
  // Children outside a scroll window are not shown, so they take no taps.
  if (!c->scrollRect || scrollWindowOnStage(*c).contains(sx, sy)) {
    const auto& kids = c->children();
    // Later children lie on top, so they are asked first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (Control* hit = hitTestIn(*it, sx, sy)) return hit;
  }
  // Reached only when no child took the point, so a child wins over its parent even where it
  // sticks out of the parent's box.
  if (!c->interactive) return nullptr;
  if (c->width <= 0 || c->height <= 0) return nullptr;
  return c->stageBounds().contains(sx, sy) ? c.get() : nullptr;
}
}  // namespace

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
  // The chain is fixed before the first handler runs, so moving a control in a handler does not
  // change who gets this event. The root is left out.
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
  pressX_ = sx;
  pressY_ = sy;
  Control* hit = hitTest(sx, sy);
  // Held weakly, so a press does not keep a removed control alive.
  pressed_ = hit ? hit->weak_from_this() : std::weak_ptr<Control>();
  pressedOver_ = hit != nullptr;
  bubble(PointerEventType::Press, hit, sx, sy);
}

void Stage::moveDragged(double sx, double sy) {
  if (!drag_) return;
  double px = 0, py = 0;
  drag_->stageToParent(sx, sy, px, py);
  if (!dragLockX_) drag_->x = std::clamp(px - dragOffsetX_, dragBounds_.x, dragBounds_.x + dragBounds_.w);
  if (!dragLockY_) drag_->y = std::clamp(py - dragOffsetY_, dragBounds_.y, dragBounds_.y + dragBounds_.h);
}

void Stage::pointerMove(double sx, double sy) {
  moveDragged(sx, sy);
  if (auto p = pressed_.lock()) {
    // Over the pressed control as a release there would click it.
    Control* hit = hitTest(sx, sy);
    // A parent or child of the pressed control counts too, for example a label inside a pressed
    // button.
    pressedOver_ = hit && (hit == p.get() || p->contains(hit) || hit->contains(p.get()));
    bubble(PointerEventType::Drag, p.get(), sx, sy);
  }
}

void Stage::pointerUp(double sx, double sy) { release(sx, sy, true); }

void Stage::pointerCancel(double sx, double sy) { release(sx, sy, false); }

void Stage::release(double sx, double sy, bool mayClick) {
  moveDragged(sx, sy);
  Control* hit = hitTest(sx, sy);
  auto pressed = pressed_.lock();
  // The press is over before handlers run; the local pointer still keeps the control alive for the
  // click.
  pressed_.reset();
  pressedOver_ = false;
  bubble(PointerEventType::Release, hit, sx, sy);
  releaseListeners.fire(sx, sy);
  // A click is a press and a release on the same control.
  if (mayClick && hit && pressed && (hit == pressed.get() || pressed->contains(hit) || hit->contains(pressed.get())))
    bubble(PointerEventType::Click, pressed.get(), sx, sy);
}

// Presses without a hit test, dx to the right of the middle: bounds from 100 with width 50 and dx
// 5 press at 130.
void Stage::pressOn(Control& c, double dx) {
  Rect b = c.stageBounds();
  double sx = b.x + b.w / 2 + dx, sy = b.y + b.h / 2;
  pressed_ = c.weak_from_this();
  pressedOver_ = true;
  bubble(PointerEventType::Press, &c, sx, sy);
}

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
  // A span of 0 marks a control as placed by code, so ScreenPlacer::arrive leaves it alone.
  c->placedFrom = 0;
  c->placedUntil = 0;
  root_->addChild(c);
}

bool Stage::removeFromDisplay(Control* c) {
  if (!c || !c->parent() || !onDisplay(c)) return false;
  return c->parent()->removeChild(c);
}

void Stage::startDrag(Control& c, Rect bounds, bool lockX, bool lockY) {
  drag_ = c.shared_from_this();
  dragBounds_ = bounds;
  dragLockX_ = lockX;
  dragLockY_ = lockY;
  // The control keeps its place under the finger that pressed it: no jump at the start.
  double px = 0, py = 0;
  c.stageToParent(pressX_, pressY_, px, py);
  // A press at 120 on a control at 100 stores 20, so a move to 150 puts it at 130 before clamping.
  dragOffsetX_ = px - c.x;
  dragOffsetY_ = py - c.y;
}

void Stage::stopDrag() { drag_.reset(); }

namespace {
void advanceClips(Control& c) {
  // Frames count from 1: with three frames the order is 1, 2, 3, 1.
  if (c.autoPlay && c.totalFrames > 1) c.frame = c.frame % c.totalFrames + 1;
  for (const auto& ch : c.children()) advanceClips(*ch);
}
}  // namespace

void Stage::frame() {
  advanceClips(*root_);
  frameListeners.fire();
}

bool Stage::key(const std::string& name) {
  KeyEvent e;
  e.key = name;
  keyListeners.fire(e);
  return e.defaultPrevented;
}

}  // namespace kh
