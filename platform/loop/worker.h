// One background thread for slow disk work (making a download durable, unpacking a
// package), so that frames never wait for the disk. Jobs run one at a time in the order
// they were given; each job's result runs afterwards as a loop event, in the same order.
//
// A job runs off the loop's thread: it may touch only what it was given (paths, its own
// descriptors, copies of values), never app state. Its result, which runs on the loop's
// thread, is where app state changes. The loop's settle() waits for jobs in flight.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace kh {

class EventLoop;

class Worker {
 public:
  // A job returns what is to run on the loop's thread afterwards (may be empty).
  using Job = std::function<std::function<void()>()>;

  // The loop must outlive the worker.
  explicit Worker(EventLoop& loop);
  // Runs the jobs already given to their end (so each can clean up after itself), then
  // joins the thread. Results that have not run by then are dropped.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Called on the loop's thread.
  void run(Job job);
  // work() runs on the worker; done(its result) then runs on the loop's thread.
  template <class Work, class Done>
  void run(Work work, Done done) {
    run(Job([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
      auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
      return [done = std::move(done), result]() mutable { done(std::move(*result)); };
    }));
  }

 private:
  void loop();
  void runJobs();

  EventLoop& events_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // results check it
  std::thread thread_;
};

}  // namespace kh
