// The event loop on the virtual clock: periods, one-shot delays, ordering of events that
// fall due at the same time, and frame ticks. On the real clock: what a stall does to frames
// and timers, and posts from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/event_loop.h"
#include "platform/net/network.h"

namespace kh {
namespace {

struct LoopTest : ::testing::Test {
  VirtualClock clock;
  EventLoop loop{clock, 25};  // 40 ms frames
  std::vector<std::string> seen;
};

TEST_F(LoopTest, RepeatingTimerTicksOncePerPeriodFromItsStart) {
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
  loop.advance(2000);
  EXPECT_EQ(ticks, 7);
}

TEST_F(LoopTest, TimerStoppedByItsOwnTickStopsCleanly) {
  int ticks = 0;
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
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "timer", "b"}));
}

TEST_F(LoopTest, ClockStandsAtEachEventsTimeWhileItRuns) {
  std::vector<Micros> at;
  loop.delay(250, [&] { at.push_back(clock.now()); });
  loop.delay(750, [&] { at.push_back(clock.now()); });
  loop.advance(1000);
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
  loop.advance(1000);
  EXPECT_EQ(frames, 27) << "25 frames a second";
}

TEST_F(LoopTest, PostedEventsRunInOrderBeforeTimeMoves) {
  loop.post([&] {
    seen.push_back("first");
    loop.post([&] { seen.push_back("posted by first"); });
  });
  loop.post([&] { seen.push_back("second"); });
  loop.delay(10, [&] { seen.push_back("delay"); });
  loop.advance(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "posted by first", "delay"}));
}

using Steady = std::chrono::steady_clock;

TEST(RealClockLoop, AStallIsFollowedByOneFrameTickNotAllTheMissedOnes) {
  RealClock real;
  EventLoop live(real, 30);
  int frames = 0, framesAfterStall = 0;
  Steady::time_point stallEnd{};
  live.setFrameHandler([&] {
    if (++frames == 1) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      stallEnd = Steady::now();
      // Quit a little over three frames later; items due before it run first.
      live.delay(110, [&] { live.quit(); });
      return;
    }
    ++framesAfterStall;
  });
  live.run();
  // The 30 frames the stall missed are dropped: one tick at once, then the frames that fall
  // on the grid in the 110 ms before the quit (three or four; fewer on a slow machine).
  EXPECT_GE(framesAfterStall, 1);
  EXPECT_LE(framesAfterStall, 6) << "missed frames were replayed";
}

TEST(RealClockLoop, ATimerThatMissedTicksRunsThemSoItsCountKeepsTime) {
  RealClock real;
  EventLoop live(real, 30);
  int ticks = 0;
  auto timer = live.makeTimer(100, [&] {
    if (++ticks == 1) std::this_thread::sleep_for(std::chrono::milliseconds(350));
  });
  timer->start();
  // Items run in the order they are due, so every tick due before the quit runs first,
  // however late: 100, 200, ... 1000 ms.
  live.delay(1050, [&] { live.quit(); });
  live.run();
  EXPECT_EQ(ticks, 10);
}

// Posts from another thread at times when the loop waits (1 frame a second, nothing else
// due); each must be taken well before the next frame would wake the loop anyway.
void expectPostsWakeTheLoop(EventLoop& live) {
  std::vector<double> latenciesMs;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      auto sent = Steady::now();
      live.post([&, sent, i] {
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - sent).count());
        if (i == 2) live.quit();
      });
    }
  });
  live.run();
  poster.join();
  ASSERT_EQ(latenciesMs.size(), 3u);
  for (double ms : latenciesMs) EXPECT_LT(ms, 400) << "a post waited for the next frame";
}

TEST(RealClockLoop, APostFromAnotherThreadWakesALoopThatWaits) {
  RealClock real;
  EventLoop live(real, 1);
  expectPostsWakeTheLoop(live);
}

TEST(RealClockLoop, APostFromAnotherThreadWakesALoopThatWaitsForTheNetwork) {
  RealClock real;
  EventLoop live(real, 1);
  Network net(live, Network::Options{});
  live.setIoSource(&net);
  expectPostsWakeTheLoop(live);
  live.setIoSource(nullptr);
}

TEST_F(LoopTest, QuitStopsTheRunningLoop) {
  RealClock real;
  EventLoop live(real, 60);
  int frames = 0;
  live.setFrameHandler([&] {
    if (++frames == 3) live.quit();
  });
  live.run();
  EXPECT_EQ(frames, 3);
}

}  // namespace
}  // namespace kh
