#include "platform/loop/event_loop.h"

#include <algorithm>
#include <chrono>

namespace kh {

namespace {
// The longest the loop waits without looking at its schedule again; posts and I/O wake it
// sooner.
constexpr int kMaxWaitMs = 1000;
}  // namespace

RepeatingTimer::RepeatingTimer(EventLoop& loop, Micros period, std::function<void()> onTick)
    : loop_(loop), period_(period), onTick_(std::move(onTick)) {}

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::start() {
  if (running_) return;
  running_ = true;
  nextDue_ = loop_.now() + period_;
  pending_ = loop_.schedule(nextDue_, [this] { fire(); });
}

void RepeatingTimer::stop() {
  if (!running_) return;
  running_ = false;
  loop_.cancel(pending_);
  pending_ = 0;
}

void RepeatingTimer::fire() {
  // The next tick is one period after this one's due time, not after now: a late tick does
  // not push the timer's grid, and ticks it missed follow at once. It is scheduled before
  // the handler runs, so a handler that stops the timer cancels it cleanly.
  nextDue_ += period_;
  pending_ = loop_.schedule(nextDue_, [this] { fire(); });
  if (onTick_) onTick_();
}

EventLoop::EventLoop(Clock& clock, int fps) : clock_(clock), fps_(std::max(1, fps)) {
  frameOrigin_ = clock_.now();
  scheduleFrame();
}

EventLoop::~EventLoop() = default;

void EventLoop::scheduleFrame() {
  // Frame k falls at origin + k * 1e6 / fps, computed from the origin so no rounding drifts.
  ++frameCount_;
  if (!clock_.isVirtual()) {
    // Frames already past are dropped: the next frame is the first on the grid after now.
    std::int64_t last = (clock_.now() - frameOrigin_) * fps_ / 1000000;
    if (last >= frameCount_) frameCount_ = last + 1;
  }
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
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  schedule_.erase(Item{it->second.first, id});
  tasks_.erase(it);
}

std::unique_ptr<RepeatingTimer> EventLoop::makeTimer(std::int64_t periodMs, std::function<void()> onTick) {
  return std::unique_ptr<RepeatingTimer>(
      new RepeatingTimer(*this, std::max<std::int64_t>(1, periodMs) * kMicrosPerMs, std::move(onTick)));
}

void EventLoop::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
  // Only a loop that waits needs waking; one that runs looks at the queue before it waits.
  if (waiting_ && io_) io_->wake();
  postedCv_.notify_one();
}

bool EventLoop::hasPosted() const {
  std::lock_guard<std::mutex> lock(postMutex_);
  return !posted_.empty();
}

void EventLoop::setIoSource(IoSource* io) {
  std::lock_guard<std::mutex> lock(postMutex_);
  io_ = io;
}

IoSource* EventLoop::ioSource() const {
  std::lock_guard<std::mutex> lock(postMutex_);
  return io_;
}

void EventLoop::runPosted() {
  // Events posted while these run are run too, in order.
  while (!quit_) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(postMutex_);
      if (posted_.empty()) return;
      fn = std::move(posted_.front());
      posted_.pop_front();
    }
    fn();
  }
}

void EventLoop::waitForEvents(int ms) {
  IoSource* io = nullptr;
  {
    std::unique_lock<std::mutex> lock(postMutex_);
    if (!posted_.empty()) ms = 0;
    io = io_;
    if (!io) {
      if (ms > 0) postedCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !posted_.empty(); });
      return;
    }
    waiting_ = ms > 0;
  }
  io->waitAndProcess(ms);
  std::lock_guard<std::mutex> lock(postMutex_);
  waiting_ = false;
}

void EventLoop::drain() {
  if (IoSource* io = ioSource()) io->waitAndProcess(0);
  runPosted();
}

bool EventLoop::runNextDue(Micros limit) {
  if (schedule_.empty()) return false;
  Item first = *schedule_.begin();
  if (first.due > limit) return false;
  schedule_.erase(schedule_.begin());
  auto node = tasks_.extract(first.seq);
  clock_.advanceTo(first.due);
  node.mapped().second();
  return true;
}

void EventLoop::advance(std::int64_t ms) {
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    runPosted();
    IoSource* io = ioSource();
    bool busy = (io && io->busy()) || workInFlight();
    if (!busy && !hasPosted()) return true;
    if (quit_) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    waitForEvents(20);
  }
}

void EventLoop::run() {
  while (!quit_) {
    runPosted();
    Micros now = clock_.now();
    while (!quit_ && runNextDue(now)) runPosted();
    if (quit_) break;
    Micros next = schedule_.empty() ? now + kMaxWaitMs * kMicrosPerMs : schedule_.begin()->due;
    // Rounded up, so the loop does not wake just before the item is due and spin.
    Micros left = next - clock_.now();
    waitForEvents(static_cast<int>(std::clamp<Micros>((left + kMicrosPerMs - 1) / kMicrosPerMs, 0, kMaxWaitMs)));
  }
}

}  // namespace kh
