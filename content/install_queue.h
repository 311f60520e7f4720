// Installs of packages, one at a time in the order they arrive, on one background thread,
// so the event thread keeps drawing frames while a package is unpacked and two installs
// never interleave their disk work. A job is given only paths and options; its result is
// handed back on the event thread, where app state changes.
//
// The queue stands in front of the loop's I/O source (the network) and passes every wait
// on to it: the loop's settle() therefore waits for installs in flight as it waits for
// transfers, and results are delivered as loop events from the loop's own thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "content/package_unpack.h"
#include "platform/event_loop.h"

namespace kh {

struct InstallJob {
  std::filesystem::path download;  // the finished download (or the zip itself, to resume one)
  std::filesystem::path zip;       // where the package lies while it is unpacked; deleted after
  std::filesystem::path target;    // the folder its entries go into
  UnpackOptions options;
};

class InstallQueue : public IoSource {
 public:
  using Done = std::function<void(const UnpackResult&)>;

  // The loop must outlive the queue.
  explicit InstallQueue(EventLoop& loop);
  // The running job is cancelled (it cleans up after itself, leaving its zip to be
  // resumed or replaced), jobs not started are dropped, results not delivered are dropped.
  ~InstallQueue() override;
  InstallQueue(const InstallQueue&) = delete;
  InstallQueue& operator=(const InstallQueue&) = delete;

  // Called on the loop's thread. The job first moves `download` to `zip` (replacing an
  // older file), unpacks `zip` into `target` and deletes it. On a failure other than a
  // cancel, the zip and the download are deleted too: nothing of a bad package stays.
  // `done` runs later on the loop's thread.
  void add(InstallJob job, Done done);
  // Jobs queued, running, or finished and not yet delivered.
  std::size_t inFlight() const { return inFlight_; }

  bool busy() const override;
  void waitAndProcess(int maxWaitMs) override;

 private:
  struct Task {
    std::uint64_t id;
    InstallJob job;
    UnpackResult result;
  };
  void work();
  static UnpackResult install(const InstallJob& job, const std::atomic<bool>& stop,
                              std::shared_ptr<PackageUnpack>& running, std::mutex& m);
  void deliver();

  EventLoop& loop_;
  IoSource* inner_;
  std::map<std::uint64_t, Done> done_;  // loop thread only
  std::uint64_t nextId_ = 1;
  std::size_t inFlight_ = 0;            // loop thread only
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // jobs for the worker
  std::condition_variable finished_; // results for the loop
  std::deque<Task> queue_;
  std::deque<Task> results_;
  std::shared_ptr<PackageUnpack> running_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kh
