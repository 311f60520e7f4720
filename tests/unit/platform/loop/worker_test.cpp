// The background worker: jobs run off the loop's thread in the order given, their results
// come back on the loop's thread in the same order, settle() waits for jobs in flight, and
// destruction finishes the jobs given but drops their results; a job that throws posts its
// failure in its result's place, and every worker thread runs the exit hooks as it ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/event_loop.h"
#include "platform/loop/worker.h"

namespace kh {
namespace {

struct WorkerTest : ::testing::Test {
  VirtualClock clock;
  EventLoop loop{clock, 30};
  std::thread::id loopThread = std::this_thread::get_id();
};

TEST_F(WorkerTest, ResultsArriveInOrderOnTheLoopThread) {
  Worker worker(loop);
  std::vector<int> ran, arrived;  // ran: written by the worker only, read after settle
  std::vector<std::thread::id> jobThreads, resultThreads;
  for (int i = 0; i < 50; ++i) {
    worker.run(
        [&, i] {
          ran.push_back(i);
          jobThreads.push_back(std::this_thread::get_id());
          if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return i * i;
        },
        [&](int square) {
          arrived.push_back(square);
          resultThreads.push_back(std::this_thread::get_id());
        });
  }
  EXPECT_TRUE(arrived.empty()) << "results are loop events, never part of the call";
  ASSERT_TRUE(loop.settle(10000));
  ASSERT_EQ(arrived.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ran[i], i);
    EXPECT_EQ(arrived[i], i * i);
    EXPECT_NE(jobThreads[i], loopThread);
    EXPECT_EQ(resultThreads[i], loopThread);
  }
  EXPECT_FALSE(loop.workInFlight());
}

TEST_F(WorkerTest, SettleWaitsForAJobInFlight) {
  Worker worker(loop);
  bool done = false;
  worker.run(
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 1;
      },
      [&](int) { done = true; });
  EXPECT_TRUE(loop.workInFlight());
  ASSERT_TRUE(loop.settle(10000));
  EXPECT_TRUE(done);
}

TEST_F(WorkerTest, DestructionFinishesTheJobsGivenButDropsTheirResults) {
  std::atomic<int> ran{0};
  int results = 0;
  {
    Worker worker(loop);
    for (int i = 0; i < 5; ++i) {
      worker.run(
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return ++ran;
          },
          [&](int) { ++results; });
    }
  }
  EXPECT_EQ(ran.load(), 5) << "every job given ran, so each could clean up after itself";
  ASSERT_TRUE(loop.settle(10000));
  EXPECT_EQ(results, 0);
  EXPECT_FALSE(loop.workInFlight());
}

// A throwing job takes its result's place in the order: its failure callback runs on the
// loop's thread with what was thrown, the trace sink gets one line, the jobs after it go on
// and nothing stays in flight.
TEST_F(WorkerTest, AThrowingJobPostsItsFailureInItsResultsPlace) {
  std::vector<std::string> lines;
  Worker worker(loop, [&](const std::string& line) { lines.push_back(line); });
  std::vector<std::string> order;
  std::thread::id failedOn;
  worker.run([] { return 1; }, [&](int) { order.push_back("first"); });
  worker.run([]() -> int { throw std::runtime_error("disk on fire"); }, [&](int) { order.push_back("never"); },
             [&](const std::string& error) {
               order.push_back("failed: " + error);
               failedOn = std::this_thread::get_id();
             });
  worker.run([]() -> int { throw 7; }, [&](int) { order.push_back("never"); });  // no failure callback
  worker.run([] { return 3; }, [&](int) { order.push_back("last"); });
  ASSERT_TRUE(loop.settle(10000));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "failed: disk on fire", "last"}));
  EXPECT_EQ(failedOn, loopThread);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"LOG ERROR: a background job failed: disk on fire",
                                      "LOG ERROR: a background job failed: an exception that is no std::exception"}));
  EXPECT_FALSE(loop.workInFlight());
}

TEST_F(WorkerTest, EveryWorkerThreadRunsTheExitHooksAsItEnds) {
  static std::atomic<int> ended{0};
  static std::thread::id lastThread;
  static std::mutex m;
  Worker::addThreadExitHook([] {
    std::lock_guard<std::mutex> lock(m);
    lastThread = std::this_thread::get_id();
    ++ended;
  });
  const int before = ended.load();
  std::thread::id jobThread;
  {
    Worker worker(loop);
    worker.run(
        [&] {
          jobThread = std::this_thread::get_id();
          return 0;
        },
        [](int) {});
    ASSERT_TRUE(loop.settle(10000));
    EXPECT_EQ(ended.load(), before) << "not before the thread ends";
  }
  EXPECT_EQ(ended.load(), before + 1);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(lastThread, jobThread) << "on the worker's own thread";
}

}  // namespace
}  // namespace kh
