// The event loop on the virtual clock: periods, one-shot delays, ordering of events that
// fall due at the same time, and frame ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event_loop.h"

namespace kh {
namespace {

// Moves an event loop along a virtual clock and checks which callbacks have run after each step,
// so periods and order are tested to the millisecond without waiting. GoogleTest builds the
// fixture anew for every test, so the clock starts afresh and nothing stays scheduled from the
// test before. The clock is declared ahead of the loop because the loop is built from it. The last
// test uses a real clock instead, where run() returns once a callback has called quit().
struct LoopTest : ::testing::Test {
  VirtualClock clock;
  EventLoop loop{clock, 25};  // 40 ms frames
  std::vector<std::string> seen;
};

TEST_F(LoopTest, RepeatingTimerTicksOncePerPeriodFromItsStart) {
  // Moves the clock off zero first: the tick is then due at 1300 ms, and a timer that counted from
  // zero would fail by ticking at 1000.
  loop.advance(300);
  int ticks = 0;
  auto timer = loop.makeTimer(1000, [&] { ++ticks; });
  timer->start();
  loop.advance(999);
  EXPECT_EQ(ticks, 0) << "the first tick comes one period after the start";
  loop.advance(1);
  EXPECT_EQ(ticks, 1);
  loop.advance(4000);
  EXPECT_EQ(ticks, 5);
  timer->stop();
  loop.advance(5000);
  EXPECT_EQ(ticks, 5) << "a stopped timer does not tick";
  timer->start();
  timer->start();  // starting a running timer changes nothing
  // Two periods bring the count from 5 to 7; a second start that took effect twice would make it
  // 9.
  loop.advance(2000);
  EXPECT_EQ(ticks, 7);
}

TEST_F(LoopTest, TimerStoppedByItsOwnTickStopsCleanly) {
  int ticks = 0;
  // Declared before it is filled, so that the callback can capture it by reference and stop it.
  std::unique_ptr<RepeatingTimer> timer;
  timer = loop.makeTimer(100, [&] {
    if (++ticks == 3) timer->stop();
  });
  timer->start();
  loop.advance(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer->running());
}

TEST_F(LoopTest, DelaysFireOnceAtTheirTimeAndCanBeCancelled) {
  loop.delay(5000, [&] { seen.push_back("5000"); });
  auto cancelled = loop.delay(3000, [&] { seen.push_back("cancelled"); });
  loop.delay(0, [&] { seen.push_back("0"); });
  loop.cancel(cancelled);
  loop.advance(4999);
  EXPECT_EQ(seen, (std::vector<std::string>{"0"}));
  loop.advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "5000"}));
  loop.advance(100000);
  EXPECT_EQ(seen.size(), 2u) << "a delay fires once";
  loop.cancel(cancelled);  // cancelling twice or after firing is harmless
}

TEST_F(LoopTest, EventsDueAtTheSameTimeRunInSchedulingOrder) {
  auto timer = loop.makeTimer(1000, [&] { seen.push_back("timer"); });
  loop.delay(1000, [&] { seen.push_back("a"); });
  timer->start();
  loop.delay(1000, [&] { seen.push_back("b"); });
  loop.advance(1000);
  // The timer was made first but takes its place when it is started, after "a".
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "timer", "b"}));
}

TEST_F(LoopTest, ClockStandsAtEachEventsTimeWhileItRuns) {
  std::vector<Micros> at;
  loop.delay(250, [&] { at.push_back(clock.now()); });
  loop.delay(750, [&] { at.push_back(clock.now()); });
  loop.advance(1000);
  // Delays are given in milliseconds while the clock counts microseconds.
  EXPECT_EQ(at, (std::vector<Micros>{250000, 750000}));
  EXPECT_EQ(clock.now(), 1000000);
}

TEST_F(LoopTest, FrameTicksComeAtTheFrameRateWithTimersBetween) {
  std::vector<std::string> order;
  int frames = 0;
  loop.setFrameHandler([&] {
    ++frames;
    order.push_back("frame@" + std::to_string(clock.now() / 1000));
  });
  loop.delay(60, [&] { order.push_back("delay@60"); });
  loop.tickFrames(2);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"frame@40", "delay@60", "frame@80"}));
  // The clock goes from 80 to 1080 ms, which adds the 25 frames from 120 to 1080 to the two
  // before.
  loop.advance(1000);
  EXPECT_EQ(frames, 27) << "25 frames a second";
}

TEST_F(LoopTest, PostedEventsRunInOrderBeforeTimeMoves) {
  loop.post([&] {
    seen.push_back("first");
    // Joins the end of the queue, behind "second", yet still runs before the clock moves on to the
    // delay.
    loop.post([&] { seen.push_back("posted by first"); });
  });
  loop.post([&] { seen.push_back("second"); });
  loop.delay(10, [&] { seen.push_back("delay"); });
  loop.advance(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "posted by first", "delay"}));
}

TEST_F(LoopTest, QuitStopsTheRunningLoop) {
  RealClock real;
  EventLoop live(real, 60);
  int frames = 0;
  live.setFrameHandler([&] {
    // Quitting from inside the third frame must keep a fourth from running.
    if (++frames == 3) live.quit();
  });
  live.run();
  EXPECT_EQ(frames, 3);
}

}  // namespace
}  // namespace kh
