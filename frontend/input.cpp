/*
 * Turns SDL events into pointer, swipe and key calls on the stage. handle maps positions through
 * the letterbox and admits one pointer at a time, tracked by mouseDown_ and finger_; down and up
 * feed the swipe detector alongside the stage. edge_ is set before down and used up by up, where a
 * stroke may become the back key.
 */
#include "frontend/input.h"

#include <cmath>
#include <string>

#include "platform/display/display.h"
#include "platform/media/system.h"

namespace kh {

void SwipeDetector::begin(double x, double y, std::int64_t ms) {
  active_ = true;
  x0_ = x;
  y0_ = y;
  t0_ = ms;
}

std::optional<int> SwipeDetector::end(double x, double y, std::int64_t ms) {
  if (!active_) return std::nullopt;
  active_ = false;
  double dx = x - x0_, dy = y - y0_;
  // A release stamped before its press, as when SDL's 32-bit millisecond clock wraps, is no swipe.
  if (ms - t0_ > maxDurationMs_ || ms < t0_) return std::nullopt;
  if (std::hypot(dx, dy) < minDistance_) return std::nullopt;
  // A tie counts as horizontal: with the default distance, dx = -60 and dy = 60 cover about 85
  // pixels and give -1.
  if (std::abs(dx) < std::abs(dy)) return 0;
  return dx > 0 ? 1 : -1;
}

void InputRouter::down(double lx, double ly, std::int64_t ms) {
  swipe_.begin(lx, ly, ms);
  stage_.pointerDown(lx, ly);
}

void InputRouter::move(double lx, double ly) { stage_.pointerMove(lx, ly); }

void InputRouter::up(double lx, double ly, std::int64_t ms) {
  auto dir = swipe_.end(lx, ly, ms);
  // A swipe away from the edge it began at, inwards: from the left edge to the right.
  bool edgeBack = edge_ != 0 && dir && *dir == -edge_ && edgeSwipeBack_ && edgeSwipeBack_();
  // The edge counts for one stroke, whether or not it became the back key.
  edge_ = 0;
  if (edgeBack) {
    stage_.pointerCancel(lx, ly);
    backKey();
    return;
  }
  // The release comes before the swipe, so a swiping stroke gives the stage both calls.
  stage_.pointerUp(lx, ly);
  if (dir) stage_.swipe(*dir);
}

void InputRouter::backKey() {
  if (!stage_.key("back")) system_.backKeyDefault();
}

bool InputRouter::handle(const SDL_Event& e, int windowW, int windowH) {
  // Worked out anew for each event, so a resized window takes effect at once.
  Letterbox box = Letterbox::fit(stage_.width(), stage_.height(), windowW, windowH);
  double lx = 0, ly = 0;
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
      // Touch also arrives as synthesized mouse events; the finger events handle it.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) break;
      box.toLayout(e.button.x, e.button.y, lx, ly);
      mouseDown_ = true;
      edge_ = 0;  // a mouse has buttons and keys: its strokes are never the back key
      down(lx, ly, e.button.timestamp);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      box.toLayout(e.motion.x, e.motion.y, lx, ly);
      move(lx, ly);
      break;
    case SDL_MOUSEBUTTONUP:
      // A release whose press was not accepted is dropped, so the stage gets no pointerUp without
      // a pointerDown.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      box.toLayout(e.button.x, e.button.y, lx, ly);
      up(lx, ly, e.button.timestamp);
      break;
    case SDL_FINGERDOWN:
      if (finger_ || mouseDown_) break;  // one pointer at a time
      finger_ = e.tfinger.fingerId;
      // SDL gives finger positions as fractions of the window, so they are scaled to window units
      // first.
      box.toLayout(double(e.tfinger.x) * windowW, double(e.tfinger.y) * windowH, lx, ly);
      // On a stage 1024 wide, 20 gives -1, 1000 gives 1 and 500 gives 0. A touch in the left bar
      // has a negative lx and so counts as left.
      edge_ = lx < kEdgeZone ? -1 : lx > stage_.width() - kEdgeZone ? 1 : 0;
      down(lx, ly, e.tfinger.timestamp);
      break;
    case SDL_FINGERMOTION:
      if (!finger_ || *finger_ != e.tfinger.fingerId) break;
      box.toLayout(double(e.tfinger.x) * windowW, double(e.tfinger.y) * windowH, lx, ly);
      move(lx, ly);
      break;
    case SDL_FINGERUP:
      if (!finger_ || *finger_ != e.tfinger.fingerId) break;
      finger_.reset();
      box.toLayout(double(e.tfinger.x) * windowW, double(e.tfinger.y) * windowH, lx, ly);
      up(lx, ly, e.tfinger.timestamp);
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_ESCAPE || k == SDLK_AC_BACK || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        backKey();
      } else {
        std::string name = SDL_GetKeyName(k);
        if (!name.empty()) stage_.key(name);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace kh
