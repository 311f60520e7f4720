// The one event thread. Frame ticks at the frame rate, repeating timers, one-shot delays
// and posted completions (network, picture and movie loads, worker results) all run here,
// one after another. Scheduled items that fall due at the same time run in the order they
// were scheduled. Time comes from a Clock, so the same loop runs on the virtual clock in
// tests.
//
// Lateness on the real clock (a slow frame, a stalled device):
// - frames keep their grid (frame k at start + k / fps) and missed frames are dropped:
//   after a stall one frame tick runs, then the next one on the grid;
// - a repeating timer keeps its own grid too but runs the ticks it missed, one after
//   another, so a clock that counts ticks (the exercise clock) stays true to the time spent;
// - a one-shot delay runs once, as soon as it is due.
// On the virtual clock nothing is ever late: every item runs at its own time.
//
// post() is the only call that may come from another thread; everything else belongs to
// the loop's thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/base/clock.h"

namespace kh {

// Something that does I/O for the loop (the network). The loop never sleeps past I/O:
// it asks the source to wait for its sockets until the next scheduled item is due.
class IoSource {
 public:
  virtual ~IoSource() = default;
  // True while a transfer, probe or load is in flight.
  virtual bool busy() const = 0;
  // Waits up to maxWaitMs (0: does not block) for I/O, processes what is ready and
  // posts the resulting completions to the loop.
  virtual void waitAndProcess(int maxWaitMs) = 0;
  // Makes a waitAndProcess that is waiting, or the next one, return at once. Called from
  // any thread (a post from the worker).
  virtual void wake() = 0;
};

class EventLoop;

// A repeating timer owned by its creator; its ticks come as loop events.
class RepeatingTimer {
 public:
  ~RepeatingTimer();
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;
  void start();  // first tick one period after the start; no effect while running
  void stop();
  void reset() { stop(); }
  bool running() const { return running_; }

 private:
  friend class EventLoop;
  RepeatingTimer(EventLoop& loop, Micros period, std::function<void()> onTick);
  void fire();
  EventLoop& loop_;
  Micros period_;
  std::function<void()> onTick_;
  bool running_ = false;
  Micros nextDue_ = 0;         // the timer's own grid
  std::uint64_t pending_ = 0;  // id of the scheduled next tick
};

class EventLoop {
 public:
  using TaskId = std::uint64_t;

  EventLoop(Clock& clock, int fps);
  ~EventLoop();

  Clock& clock() { return clock_; }
  Micros now() const { return clock_.now(); }
  int fps() const { return fps_; }

  // One-shot call after ms; returns an id for cancel().
  TaskId delay(std::int64_t ms, std::function<void()> fn);
  void cancel(TaskId id);
  std::unique_ptr<RepeatingTimer> makeTimer(std::int64_t periodMs, std::function<void()> onTick);
  // Runs fn as the next event, after what is already posted. Safe from any thread; a loop
  // that waits for I/O or time is woken at once.
  void post(std::function<void()> fn);

  // Work in flight off the loop's thread (a worker job whose result has not run yet):
  // settle() waits for it. Every begin has one end, which may come from any thread.
  void beginWork() { work_.fetch_add(1); }
  void endWork() { work_.fetch_sub(1); }
  bool workInFlight() const { return work_.load() > 0; }

  // The per-frame event; the loop calls it at every frame tick.
  void setFrameHandler(std::function<void()> onFrame) { onFrame_ = std::move(onFrame); }
  void setIoSource(IoSource* io);
  IoSource* ioSource() const;

  // Virtual-clock driving (tests, scenarios).
  // Runs every item due up to now + ms, moving the clock to each item's time.
  void advance(std::int64_t ms);
  // Runs until the next n frame ticks have happened.
  void tickFrames(int n);
  // Runs posted events and ready I/O without moving the clock.
  void drain();
  // Waits in real time, up to limitMs, until no I/O is in flight, no worker job is, and
  // nothing is posted. Returns false if the limit ran out first.
  bool settle(std::int64_t limitMs);

  // Real-clock driving (the app): runs until quit().
  void run();
  void quit() { quit_ = true; }

  std::size_t pendingCount() const { return schedule_.size(); }
  bool hasPosted() const;

 private:
  friend class RepeatingTimer;
  struct Item {
    Micros due;
    std::uint64_t seq;
    bool operator<(const Item& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };
  TaskId schedule(Micros due, std::function<void()> fn);
  void runPosted();
  bool runNextDue(Micros limit);  // runs one item due at or before limit
  void scheduleFrame();
  // Waits up to ms for I/O or a post (0: only takes what is ready).
  void waitForEvents(int ms);

  Clock& clock_;
  int fps_;
  std::uint64_t nextSeq_ = 1;
  std::set<Item> schedule_;
  std::map<std::uint64_t, std::pair<Micros, std::function<void()>>> tasks_;
  std::function<void()> onFrame_;
  std::int64_t frameCount_ = 0;
  Micros frameOrigin_ = 0;
  TaskId frameTask_ = 0;
  std::int64_t framesRun_ = 0;
  bool quit_ = false;

  // Shared with posting threads, under postMutex_.
  mutable std::mutex postMutex_;
  std::condition_variable postedCv_;
  std::deque<std::function<void()>> posted_;
  IoSource* io_ = nullptr;
  bool waiting_ = false;  // the loop's thread is waiting in waitForEvents
  std::atomic<int> work_{0};
};

}  // namespace kh
