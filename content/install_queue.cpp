#include "content/install_queue.h"

#include <algorithm>
#include <system_error>

namespace kh {

namespace fs = std::filesystem;

InstallQueue::InstallQueue(EventLoop& loop) : loop_(loop), inner_(loop.ioSource()) {
  loop_.setIoSource(this);
  thread_ = std::thread([this] { work(); });
}

InstallQueue::~InstallQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
    queue_.clear();
    if (running_) running_->cancel();
  }
  wake_.notify_all();
  thread_.join();
  if (loop_.ioSource() == this) loop_.setIoSource(inner_);
}

void InstallQueue::add(InstallJob job, Done done) {
  const std::uint64_t id = nextId_++;
  done_[id] = std::move(done);
  ++inFlight_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(Task{id, std::move(job), {}});
  }
  wake_.notify_one();
}

bool InstallQueue::busy() const { return inFlight_ > 0 || (inner_ && inner_->busy()); }

void InstallQueue::waitAndProcess(int maxWaitMs) {
  // While an install runs the loop comes back often, so its result is not held up by a
  // long wait for sockets.
  if (inFlight_ > 0) maxWaitMs = std::min(maxWaitMs, 5);
  if (inner_) {
    inner_->waitAndProcess(maxWaitMs);
  } else if (maxWaitMs > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait_for(lock, std::chrono::milliseconds(maxWaitMs), [this] { return !results_.empty(); });
  }
  deliver();
}

void InstallQueue::deliver() {
  std::deque<Task> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(results_);
  }
  for (Task& t : ready) {
    auto it = done_.find(t.id);
    if (it == done_.end()) continue;
    Done done = std::move(it->second);
    done_.erase(it);
    --inFlight_;
    std::weak_ptr<int> token = alive_;
    loop_.post([token, done = std::move(done), result = std::move(t.result)] {
      if (!token.expired() && done) done(result);
    });
  }
}

void InstallQueue::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_.load() || !queue_.empty(); });
      if (stopping_.load()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task.result = install(task.job, stopping_, running_, mutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_.load()) return;
      results_.push_back(std::move(task));
    }
    finished_.notify_all();
  }
}

UnpackResult InstallQueue::install(const InstallJob& job, const std::atomic<bool>& stop,
                                   std::shared_ptr<PackageUnpack>& running, std::mutex& m) {
  std::error_code ec;
  if (job.download != job.zip) {
    fs::rename(job.download, job.zip, ec);
    if (ec) {
      fs::remove(job.download, ec);
      UnpackResult r;
      r.error = "cannot move the download to " + job.zip.string();
      return r;
    }
  }
  auto unpack = std::make_shared<PackageUnpack>(job.zip, job.target, job.options);
  {
    std::lock_guard<std::mutex> lock(m);
    if (stop.load()) return {};
    running = unpack;
  }
  UnpackResult result = unpack->run();
  {
    std::lock_guard<std::mutex> lock(m);
    running.reset();
  }
  if (result.ok) {
    fs::remove(job.zip, ec);
    if (ec) result.note = "cannot delete " + job.zip.string() + ": " + ec.message();
  } else if (!stop.load()) {
    // A package that cannot be installed is dropped whole; a cancelled one (the app is
    // ending) keeps its zip, to be resumed or replaced.
    fs::remove(job.zip, ec);
  }
  return result;
}

}  // namespace kh
