/*
 * Runs frame ticks, delays and timer ticks from one schedule, and posted events from a queue
 * beside it. schedule_ gives the order and tasks_ holds the callbacks under the same ids, so both
 * must change together. Frames and timers keep themselves going by scheduling their next tick each
 * time they run. The loop is driven either by run(), which waits for real, or by advance() and
 * tickFrames(), which go straight to the next item.
 */
#include "platform/event_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kh {

RepeatingTimer::RepeatingTimer(EventLoop& loop, Micros period, std::function<void()> onTick)
    : loop_(loop), period_(period), onTick_(std::move(onTick)) {}

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::start() {
  if (running_) return;
  running_ = true;
  pending_ = loop_.delay(period_ / kMicrosPerMs, [this] { fire(); });
}

void RepeatingTimer::stop() {
  if (!running_) return;
  running_ = false;
  loop_.cancel(pending_);
  pending_ = 0;
}

void RepeatingTimer::fire() {
  // Schedule the next tick before the handler runs, so a handler that stops the timer
  // cancels it cleanly.
  pending_ = loop_.delay(period_ / kMicrosPerMs, [this] { fire(); });
  if (onTick_) onTick_();
}

EventLoop::EventLoop(Clock& clock, int fps) : clock_(clock), fps_(std::max(1, fps)) {
  frameOrigin_ = clock_.now();
  scheduleFrame();
}

EventLoop::~EventLoop() = default;

Micros EventLoop::framePeriod() const { return 1000000 / fps_; }

void EventLoop::scheduleFrame() {
  // Frame k falls at origin + k * 1e6 / fps, computed from the origin so no rounding drifts.
  ++frameCount_;
  // At 30 fps frame 3 falls at 100000, where adding a rounded period of 33333 three times would
  // give 99999.
  Micros due = frameOrigin_ + frameCount_ * 1000000 / fps_;
  frameTask_ = schedule(due, [this] {
    ++framesRun_;
    scheduleFrame();
    if (onFrame_) onFrame_();
  });
}

EventLoop::TaskId EventLoop::schedule(Micros due, std::function<void()> fn) {
  std::uint64_t seq = nextSeq_++;
  schedule_.insert(Item{due, seq});
  tasks_.emplace(seq, std::make_pair(due, std::move(fn)));
  return seq;
}

EventLoop::TaskId EventLoop::delay(std::int64_t ms, std::function<void()> fn) {
  return schedule(clock_.now() + std::max<std::int64_t>(0, ms) * kMicrosPerMs, std::move(fn));
}

void EventLoop::cancel(TaskId id) {
  // An id that has run or was cancelled is no longer here, so cancelling it again does nothing.
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  schedule_.erase(Item{it->second.first, id});
  tasks_.erase(it);
}

std::unique_ptr<RepeatingTimer> EventLoop::makeTimer(std::int64_t periodMs,
                                                     std::function<void()> onTick) {
  return std::unique_ptr<RepeatingTimer>(
      new RepeatingTimer(*this, std::max<std::int64_t>(1, periodMs) * kMicrosPerMs, std::move(onTick)));
}

void EventLoop::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void EventLoop::runPosted() {
  // Events posted while these run are run too, in order.
  while (!posted_.empty() && !quit_) {
    auto fn = std::move(posted_.front());
    posted_.pop_front();
    fn();
  }
}

void EventLoop::drain() {
  if (io_) io_->waitAndProcess(0);
  runPosted();
}

bool EventLoop::runNextDue(Micros limit) {
  if (schedule_.empty()) return false;
  Item first = *schedule_.begin();
  if (first.due > limit) return false;
  // Taken out of both containers before the call, so the callback can schedule or cancel freely;
  // node keeps it alive while it runs.
  schedule_.erase(schedule_.begin());
  auto node = tasks_.extract(first.seq);
  clock_.advanceTo(first.due);
  node.mapped().second();
  return true;
}

void EventLoop::advance(std::int64_t ms) {
  // The target is fixed here, so items added meanwhile still run in this call if due by then. On a
  // clock that advanceTo moves, a 40 ms timer started just before advance(100) ticks at 40 and 80,
  // and the tick for 120 stays scheduled.
  Micros target = clock_.now() + std::max<std::int64_t>(0, ms) * kMicrosPerMs;
  drain();
  while (!quit_ && runNextDue(target)) drain();
  clock_.advanceTo(target);
  drain();
}

void EventLoop::tickFrames(int n) {
  for (int i = 0; i < n && !quit_; ++i) {
    std::int64_t goal = framesRun_ + 1;
    drain();
    while (!quit_ && framesRun_ < goal && runNextDue(INT64_MAX)) drain();
  }
}

bool EventLoop::settle(std::int64_t limitMs) {
  // The limit is real time, whatever clock the loop has; scheduled items do not run here.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    runPosted();
    bool busy = io_ && io_->busy();
    if (!busy && posted_.empty()) return true;
    if (quit_) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (io_) io_->waitAndProcess(20);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void EventLoop::run() {
  while (!quit_) {
    runPosted();
    // Read once per round, so items that fall due during this batch wait until I/O has had its
    // turn.
    Micros now = clock_.now();
    while (!quit_ && runNextDue(now)) runPosted();
    if (quit_) break;
    Micros next = schedule_.empty() ? now + 100000 : schedule_.begin()->due;
    // An item due in 16667 microseconds gives a wait of 16 ms; an overdue one gives 0.
    int waitMs = static_cast<int>(std::clamp<Micros>((next - clock_.now()) / kMicrosPerMs, 0, 100));
    if (!posted_.empty()) waitMs = 0;
    if (io_) io_->waitAndProcess(waitMs);
    else if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  }
}

}  // namespace kh
