// Pointer, touch and key input from SDL to the stage, in layout coordinates.
//   - mouse (left button) and touch (the first finger) give pointerDown/Move/Up, the same
//     for both; the mouse events SDL makes from a finger are ignored, so a tap counts
//     once, and a second finger is ignored while the first is down;
//   - a press-to-release stroke long and quick enough is also the stage's swipe gesture;
//   - Escape and the Android back key are the OS back key: stage.key("back"), and when
//     the app did not cancel it, the platform's default (System::backKeyDefault);
//   - on a touch screen, which may have no back key, a finger's swipe in from a side edge
//     (from the letterbox bar, or from the stage's outer kEdgeZone units) is the OS back
//     key instead of a swipe, where the app says so (setEdgeSwipeBack): the stroke's
//     press ends without a click, and the back key follows.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include <SDL.h>

#include "frontend/letterbox.h"

namespace kh {

class Stage;
class System;

// Decides whether a press-to-release stroke is a swipe and its horizontal direction:
// 1 right, -1 left, 0 vertical. A stroke is a swipe when it covers at least minDistance
// layout pixels within maxDurationMs.
class SwipeDetector {
 public:
  SwipeDetector(double minDistance = 80, std::int64_t maxDurationMs = 600)
      : minDistance_(minDistance), maxDurationMs_(maxDurationMs) {}
  void begin(double x, double y, std::int64_t ms);
  // The direction when the stroke ending here is a swipe; ends the stroke either way.
  std::optional<int> end(double x, double y, std::int64_t ms);
  void cancel() { active_ = false; }
  bool active() const { return active_; }

 private:
  double minDistance_;
  std::int64_t maxDurationMs_;
  bool active_ = false;
  double x0_ = 0, y0_ = 0;
  std::int64_t t0_ = 0;
};

// Routes SDL events to the stage. windowW/H is the window size in the units of mouse
// events (SDL_GetWindowSize); the layout is letterboxed into it.
class InputRouter {
 public:
  // Width of the edge strip a back swipe starts in, in layout units.
  static constexpr double kEdgeZone = 32;

  InputRouter(Stage& stage, System& system) : stage_(stage), system_(system) {}
  // Handles one event; returns false for a request to close the window (SDL_QUIT).
  bool handle(const SDL_Event& e, int windowW, int windowH);
  // Asked at the end of a finger's swipe in from a side edge: true makes it the OS back
  // key. Unset, edge swipes are plain swipes.
  void setEdgeSwipeBack(std::function<bool()> when) { edgeSwipeBack_ = std::move(when); }

 private:
  void down(double lx, double ly, std::int64_t ms);
  void move(double lx, double ly);
  void up(double lx, double ly, std::int64_t ms);
  void backKey();

  Stage& stage_;
  System& system_;
  SwipeDetector swipe_;
  bool mouseDown_ = false;
  std::optional<SDL_FingerID> finger_;
  // The side edge the finger's stroke began at: -1 left, 1 right, 0 none (or the mouse).
  int edge_ = 0;
  std::function<bool()> edgeSwipeBack_;
};

}  // namespace kh
