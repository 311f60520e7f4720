// The main menu's planet carousel as typed state: which planet the window is heading for
// (index 0..7, planet index + 1), where the window stands on the strip (its left edge,
// eased a fifth of the remaining way each frame tick), whether the strip is shown, and the
// press of the current gesture that may end in a tap on a planet. Each change is raised to
// the listeners (the main menu's screen adapter), which draw it.
#pragma once
#include <functional>
#include <optional>
#include <vector>

namespace kh {

class Carousel {
 public:
  static constexpr double kEasing = 0.2;       // of the remaining distance per frame tick
  static constexpr double kTapTolerance = 10;  // a release this far to the side is no tap
  static constexpr int kPlanets = 8;

  // Opened and Closed are raised on every opening and closing, also when the strip already
  // was in that state: each opening brings a new strip.
  enum class Change { Opened, Closed, Index, Position };
  using Listener = std::function<void(Change)>;

  // windowWidth: the width of the window onto the strip, one planet wide.
  explicit Carousel(double windowWidth) : windowWidth_(windowWidth) {}

  void onChange(Listener listener) { listeners_.push_back(std::move(listener)); }

  int index() const { return index_; }
  // The window's left edge on the strip.
  double position() const { return position_; }
  bool shown() const { return shown_; }
  // Where the latest press on a planet came down; none before the first.
  std::optional<double> pressX() const { return pressX_; }

  // A new strip with the window at its left end; no press pending.
  void open();
  // The strip dropped; no press pending.
  void close();
  void setIndex(int index);
  // 1 a swipe to the right (towards planet 1), -1 to the left, 0 a vertical one. The index
  // moves by one within 0..7; the change is raised even when it does not move.
  void swipe(int direction);
  // One frame tick: the window eases towards planet index + 1.
  void tick();

  // A press on planet 1..8 at stage x.
  void press(int planet, double x);
  // A release on planet 1..8 at stage x; whether it is a tap on it: the press of the same
  // gesture began on this planet and the pointer moved less than the tap tolerance to the
  // side. Every release ends the gesture.
  bool release(int planet, double x);
  // A release anywhere: the gesture ends.
  void endPress() { pressedPlanet_.reset(); }

 private:
  void raise(Change change) {
    for (const Listener& l : listeners_) l(change);
  }

  double windowWidth_;
  int index_ = 0;
  double position_ = 0;
  bool shown_ = false;
  std::optional<double> pressX_;
  std::optional<int> pressedPlanet_;
  std::vector<Listener> listeners_;
};

}  // namespace kh
