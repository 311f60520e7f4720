/*
 * Updates the carousel's numbers first and raises the change afterwards, so listeners read the new
 * state; presses and releases raise nothing.
 */
#include "app/carousel.h"

#include <cmath>

namespace kh {

void Carousel::open() {
  position_ = 0;
  shown_ = true;
  pressedPlanet_.reset();
  raise(Change::Opened);
}

void Carousel::close() {
  shown_ = false;
  pressedPlanet_.reset();
  raise(Change::Closed);
}

void Carousel::setIndex(int index) {
  index_ = index;
  raise(Change::Index);
}

void Carousel::swipe(int direction) {
  if (direction == 1 && index_ > 0) --index_;
  else if (direction == -1 && index_ < kPlanets - 1) ++index_;
  raise(Change::Index);
}

void Carousel::tick() {
  const double target = index_ * windowWidth_;
  // With a width of 1000 and index 2 the target is 2000: from 0 the window moves to 400, then to
  // 720.
  position_ = position_ + (target - position_) * kEasing;
  raise(Change::Position);
}

void Carousel::press(int planet, double x) {
  pressX_ = x;
  pressedPlanet_ = planet;
}

bool Carousel::release(int planet, double x) {
  // Compared before the reset, which makes a second release without a new press no tap.
  const bool pressedHere = pressedPlanet_ == planet;
  pressedPlanet_.reset();
  return pressedHere && pressX_ && std::abs(x - *pressX_) < kTapTolerance;
}

}  // namespace kh
