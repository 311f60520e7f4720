// The controls: kinds by name, the tree, geometry on the stage (offsets, scales and scroll
// windows of the parents) and handlers bound by name.
#include "platform/display/control.h"

#include <algorithm>
#include <cmath>

#include "platform/base/transfer_progress.h"
#include "platform/display/scroll_window.h"

namespace kh {

namespace {
struct KindName {
  ControlKind kind;
  const char* name;
};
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

// On an unknown name kind keeps the caller's value.
bool parseControlKind(const std::string& text, ControlKind& kind) {
  for (const auto& k : kKindNames)
    if (text == k.name) {
      kind = k.kind;
      return true;
    }
  return false;
}

Control::Control(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}

Control::~Control() {
  // Children can outlive this control through other shared pointers, so their raw parent pointers
  // are cleared before they dangle.
  for (auto& c : children_) c->parent_ = nullptr;
}

double Control::progressValue() const {
  auto p = progressSource.lock();
  // An unbound bar, a transfer that is gone and an unknown total all give 0, which also avoids
  // dividing by zero.
  if (!p || p->bytesTotal <= 0) return 0.0;
  return std::clamp(static_cast<double>(p->bytesLoaded) / static_cast<double>(p->bytesTotal), 0.0, 1.0);
}

// Adding a control that is already a child here moves it to the top.
void Control::addChild(const std::shared_ptr<Control>& child) {
  if (!child || child.get() == this) return;
  auto keep = child;  // removing from the old parent must not destroy it
  if (child->parent_) child->parent_->removeChild(child.get());
  child->parent_ = this;
  children_.push_back(keep);
}

void Control::insertChild(const std::shared_ptr<Control>& child, std::size_t index) {
  if (!child || child.get() == this) return;
  auto keep = child;
  if (child->parent_) child->parent_->removeChild(child.get());
  child->parent_ = this;
  // The index is clamped after the removal above, so within one parent it counts the list without
  // the child: moving a to 2 in [a, b, c] gives [b, c, a].
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), keep);
}

bool Control::removeChild(Control* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      // Cleared before the erase, which may destroy the child when this list held its last
      // reference.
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

// A control does not contain itself, and a null descendant gives false.
bool Control::contains(const Control* descendant) const {
  for (const Control* p = descendant ? descendant->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

Control* Control::child(const std::string& path) const {
  auto dot = path.find('.');
  std::string head = dot == std::string::npos ? path : path.substr(0, dot);
  for (const auto& c : children_) {
    // The first child with the head's name decides: when the rest of the path is not inside it,
    // later siblings of the same name are not tried.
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

// Direct children are checked before any subtree is entered, so at each level a near match wins
// over a deeper one under an earlier sibling.
Control* Control::find(const std::string& name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  for (const auto& c : children_)
    if (Control* f = c->find(name)) return f;
  return nullptr;
}

bool Control::shownUnder(const Control* root) const {
  const Control* c = this;
  for (; c && c != root; c = c->parent_)
    if (!c->visible) return false;
  // A control outside root's tree climbs to null and gives false; root's own visibility counts as
  // well.
  return c == root && root && root->visible;
}

namespace {
// The control's own origin on the stage and its scale there, parents' offsets, scales and
// scroll windows applied.
void stageOrigin(const Control& c, double& ox, double& oy, double& sx, double& sy) {
  // Starts in the parent's coordinates and works outwards, one ancestor per step. A control at x
  // 30, in a parent at x 100 with scale 2 and a window starting at 10, lands at 100 + (30 - 10) *
  // 2 = 140.
  ox = c.x;
  oy = c.y;
  sx = c.scaleX;
  sy = c.scaleY;
  for (const Control* p = c.parent(); p; p = p->parent()) {
    double scrollX = p->scrollRect ? p->scrollRect->x : 0, scrollY = p->scrollRect ? p->scrollRect->y : 0;
    ox = p->x + (ox - scrollX) * p->scaleX;
    oy = p->y + (oy - scrollY) * p->scaleY;
    sx *= p->scaleX;
    sy *= p->scaleY;
  }
}

Rect normalized(double x, double y, double w, double h) {
  // A negative scale gives a negative size; the corner is moved so that x 50 with width -20
  // becomes x 30 with width 20.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  return Rect{x, y, w, h};
}

}  // namespace

// The control must have a scrollRect, which is read here without a check. The window's corner
// falls on the control's own origin, so just its size is taken from scrollRect.
Rect scrollWindowOnStage(const Control& c) {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  stageOrigin(c, ox, oy, sx, sy);
  return normalized(ox, oy, c.scrollRect->w * sx, c.scrollRect->h * sy);
}

Rect Control::stageBounds() const {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  stageOrigin(*this, ox, oy, sx, sy);
  return Rect{ox, oy, width * sx, height * sy};
}

Rect Control::shownBounds() const {
  Rect r = stageBounds();
  for (const Control* p = parent(); p; p = p->parent()) {
    if (!p->scrollRect) continue;
    const Rect w = scrollWindowOnStage(*p);
    const double left = std::max(r.x, w.x), top = std::max(r.y, w.y);
    const double right = std::min(r.x + r.w, w.x + w.w), bottom = std::min(r.y + r.h, w.y + w.h);
    // Each window narrows the result of the one before it: a span of 0 to 100 in a window of 40 to
    // 90 leaves x 40, width 50. Without overlap the size is 0, and Rect::contains then matches no
    // point.
    r = Rect{left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  }
  return r;
}

// Undoes stageOrigin's steps, so the chain is walked from the outermost ancestor inwards. In the
// example there, stage x 140 gives (140 - 100) / 2 + 10 = 30. A scale of 0 is treated as 1 to
// avoid dividing by zero.
void Control::stageToParent(double sx, double sy, double& px, double& py) const {
  px = sx;
  py = sy;
  std::vector<const Control*> chain;
  for (const Control* p = parent_; p; p = p->parent_) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Control* p = *it;
    px = (px - p->x) / (p->scaleX == 0 ? 1 : p->scaleX) + (p->scrollRect ? p->scrollRect->x : 0);
    py = (py - p->y) / (p->scaleY == 0 ? 1 : p->scaleY) + (p->scrollRect ? p->scrollRect->y : 0);
  }
}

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
  // The emptied list stays in the map, which is why hasAnyHandler looks at the lists and not at
  // the map's size.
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

void Control::dispatch(PointerEvent event) {
  auto it = handlers_.find(event.type);
  if (it == handlers_.end()) return;
  // Needs a control owned by a shared_ptr; shared_from_this throws for one that is not.
  auto keepAlive = shared_from_this();  // a handler may remove this control
  // Handlers may bind and unbind while they run, which would upset a loop over the live list. With
  // the copy, a newly bound handler waits for the next event.
  auto snapshot = it->second;
  event.currentTarget = this;
  for (auto& [n, f] : snapshot)
    if (hasHandler(event.type, n)) f(event);
}

// The transfer and the movie are not carried over either, so a copied bar shows empty until it is
// bound; the image is shared, not duplicated.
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
  // Children are cloned recursively and added in order, which keeps the drawing order and sets
  // their parent to the copy.
  for (const auto& ch : children_) c->addChild(ch->clone());
  return c;
}

}  // namespace kh
