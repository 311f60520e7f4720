#include "platform/loop/worker.h"

#include <pthread.h>

#include <exception>
#include <vector>

#include "platform/loop/event_loop.h"

namespace kh {

namespace {
struct ExitHooks {
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
};
ExitHooks& exitHooks() {
  static ExitHooks* hooks = new ExitHooks;  // never destroyed: a thread may end after main
  return *hooks;
}

std::string whatOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "an exception that is no std::exception";
  }
}
}  // namespace

void Worker::addThreadExitHook(std::function<void()> hook) {
  ExitHooks& h = exitHooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.hooks.push_back(std::move(hook));
}

Worker::Worker(EventLoop& loop, Trace trace)
    : events_(loop), trace_(std::move(trace)), thread_([this] { this->loop(); }) {}

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Worker::run(Job job, Failed failed) {
  events_.beginWork();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Task{std::move(job), std::move(failed)});
  }
  wake_.notify_one();
}

void Worker::loop() {
  pthread_setname_np(pthread_self(), "kh-worker");  // shown by profilers and debuggers
  runJobs();
  std::vector<std::function<void()>> hooks;
  {
    ExitHooks& h = exitHooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    hooks = h.hooks;
  }
  for (const auto& hook : hooks) hook();
}

void Worker::runJobs() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and every job given has run
      task = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::function<void()> result;
    try {
      result = task.job();
    } catch (...) {
      // The job's failure takes its result's place, so the one waiting for it hears.
      const std::string what = whatOf(std::current_exception());
      result = [trace = trace_, failed = std::move(task.failed), what] {
        if (trace) trace("LOG ERROR: a background job failed: " + what);
        if (failed) failed(what);
      };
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
