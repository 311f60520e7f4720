// The carousel as a model, without a screen: swipes within the ends, the easing of the
// window, which releases are taps, and the changes raised for the screen to draw.
#include "app/carousel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kh {
namespace {

constexpr double kWidth = 1024;

TEST(Carousel, SwipesMoveOnePlanetWithinTheEnds) {
  struct Row {
    // Direction -1 goes one planet forward and 1 goes one back. At 7 and at 0 the index stays put,
    // and 0, 2 and -2 move nothing.
    int from, direction, to;
  } rows[] = {{0, -1, 1}, {3, -1, 4}, {6, -1, 7}, {7, -1, 7}, {1, 1, 0}, {5, 1, 4},
              {0, 1, 0},  {4, 0, 4},  {0, 0, 0},  {7, 0, 7},  {4, 2, 4}, {4, -2, 4}};
  for (const Row& r : rows) {
    Carousel c(kWidth);
    c.setIndex(r.from);
    c.swipe(r.direction);
    EXPECT_EQ(c.index(), r.to) << "from " << r.from << " by " << r.direction;
  }
}

TEST(Carousel, WindowEasesAFifthOfTheRemainingWayEachTick) {
  Carousel c(kWidth);
  c.open();
  c.setIndex(5);
  const double target = 5 * kWidth;
  for (int k = 1; k <= 30; ++k) {
    c.tick();
    // Each tick leaves 0.8 of the remaining distance, so 0.8^k of it is left after k ticks. With
    // the target at 5120 the window stands at 1024 after one tick and at 1843.2 after two.
    EXPECT_NEAR(c.position(), target * (1 - std::pow(0.8, k)), 1e-6) << k << " ticks";
  }
  c.setIndex(0);
  // Read after the index is set, so the next check measures exactly one tick towards target 0,
  // which leaves 0.8 of this distance.
  const double from = c.position();
  c.tick();
  EXPECT_NEAR(c.position(), from * 0.8, 1e-6) << "back towards planet 1";
  c.open();
  EXPECT_EQ(c.position(), 0) << "each opening starts at planet 1's place";
  EXPECT_EQ(c.index(), 0);
}

TEST(Carousel, AReleaseIsATapOnlyOnThePressedPlanetWithinTheTolerance) {
  struct Row {
    const char* what;
    int pressed;  // 0: no press
    double pressX;
    bool endedBetween;  // a release elsewhere came between
    int released;
    double releaseX;
    // The tolerance is the same on both sides: 9 away from the press is still a tap, 10 is not.
    // The planet must match as well, and the press must still be pending.
    bool tap;
  } rows[] = {
      {"still", 3, 500, false, 3, 500, true},           {"9 to the right", 3, 500, false, 3, 509, true},
      {"9 to the left", 3, 500, false, 3, 491, true},   {"10 to the right", 3, 500, false, 3, 510, false},
      {"10 to the left", 3, 500, false, 3, 490, false}, {"another planet", 3, 500, false, 4, 500, false},
      {"no press", 0, 0, false, 3, 500, false},         {"the gesture ended elsewhere", 3, 500, true, 3, 500, false},
  };
  for (const Row& r : rows) {
    Carousel c(kWidth);
    c.open();
    if (r.pressed) c.press(r.pressed, r.pressX);
    if (r.endedBetween) c.endPress();
    EXPECT_EQ(c.release(r.released, r.releaseX), r.tap) << r.what;
    // The same release is sent again. It must fail even where the first was a tap, since the first
    // one used up the press.
    EXPECT_FALSE(c.release(r.released, r.releaseX)) << r.what << ": every release ends the gesture";
  }
}

TEST(Carousel, OpeningOrClosingDropsAPendingPressButKeepsWhereItCameDown) {
  for (bool reopen : {true, false}) {
    Carousel c(kWidth);
    c.open();
    c.press(2, 300);
    if (reopen) c.open();
    else c.close();
    EXPECT_FALSE(c.release(2, 300)) << (reopen ? "reopened" : "closed");
    // Stops the test before the next line dereferences a press position that is not there.
    ASSERT_TRUE(c.pressX());
    EXPECT_EQ(*c.pressX(), 300);
    EXPECT_EQ(c.shown(), reopen);
  }
}

TEST(Carousel, RaisesAChangeForEveryMoveAlsoWhenTheIndexStays) {
  Carousel c(kWidth);
  std::vector<Carousel::Change> seen;
  c.onChange([&](Carousel::Change ch) { seen.push_back(ch); });
  c.open();
  c.swipe(1);  // at planet 1 already
  c.tick();
  c.setIndex(3);
  c.close();
  c.close();
  using C = Carousel::Change;
  // One entry for each call, in order. The swipe at the end still raises Index, the tick raises
  // Position with the window already at its target, and the second close raises Closed again.
  EXPECT_EQ(seen, (std::vector<C>{C::Opened, C::Index, C::Position, C::Index, C::Closed, C::Closed}));
}

}  // namespace
}  // namespace kh
