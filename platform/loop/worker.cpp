#include "platform/loop/worker.h"

#include <SDL_thread.h>
#include <pthread.h>

#include "platform/loop/event_loop.h"

namespace kh {

Worker::Worker(EventLoop& loop) : events_(loop), thread_([this] { this->loop(); }) {}

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Worker::run(Job job) {
  events_.beginWork();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Worker::loop() {
  pthread_setname_np(pthread_self(), "kh-worker");  // shown by profilers and debuggers
  runJobs();
  // SDL keeps per-thread state (the error text a failed picture check leaves) for threads
  // it did not create, and frees it only when asked.
  SDL_TLSCleanup();
}

void Worker::runJobs() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and every job given has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::function<void()> result;
    try {
      result = job();
    } catch (...) {
      // A job must not throw; one that does has no result, and the app goes on.
    }
    // The result counts as work in flight until it has run (or been dropped).
    std::weak_ptr<int> alive = alive_;
    EventLoop& events = events_;
    events_.post([&events, alive, result = std::move(result)] {
      events.endWork();
      if (!alive.expired() && result) result();
    });
  }
}

}  // namespace kh
