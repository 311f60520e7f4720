// One background thread for slow disk work (making a download durable, unpacking a
// package), so that frames never wait for the disk. Jobs run one at a time in the order
// they were given; each job's result runs afterwards as a loop event, in the same order.
//
// A job runs off the loop's thread: it may touch only what it was given (paths, its own
// descriptors, copies of values), never app state. Its result, which runs on the loop's
// thread, is where app state changes. The loop's settle() waits for jobs in flight.
//
// A job that throws has no result: the worker posts its failure instead, as a loop event
// in the job's place, traced as one line through the worker's trace sink and handed to
// the job's failure callback, so whoever waits for the result learns that it never comes.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace kh {

class EventLoop;

class Worker {
 public:
  // A job returns what is to run on the loop's thread afterwards (may be empty).
  using Job = std::function<std::function<void()>()>;
  // Runs on the loop's thread with the text of what a job threw.
  using Failed = std::function<void(const std::string& error)>;
  // Where the worker's trace lines go (called on the loop's thread).
  using Trace = std::function<void(const std::string& line)>;

  // The loop must outlive the worker. Without a trace sink failures are not traced.
  explicit Worker(EventLoop& loop, Trace trace = nullptr);
  // Runs the jobs already given to their end (so each can clean up after itself), then
  // joins the thread. Results that have not run by then are dropped.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Adds a hook that every worker thread runs as it ends, after its last job, on that
  // thread: a library keeping per-thread state frees it there. Any thread may call it.
  static void addThreadExitHook(std::function<void()> hook);

  // Called on the loop's thread. When the job throws, failed(what) runs on the loop's
  // thread in place of its result.
  void run(Job job, Failed failed = nullptr);
  // work() runs on the worker; done(its result) then runs on the loop's thread, or, when
  // work() throws, failed(what) does.
  template <class Work, class Done>
  void run(Work work, Done done, Failed failed = nullptr) {
    run(Job([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
          auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
          return [done = std::move(done), result]() mutable { done(std::move(*result)); };
        }),
        std::move(failed));
  }

 private:
  struct Task {
    Job job;
    Failed failed;
  };
  void loop();
  void runJobs();

  EventLoop& events_;
  Trace trace_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> jobs_;
  bool stopping_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // results check it
  std::thread thread_;
};

}  // namespace kh
