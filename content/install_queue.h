// Installs of packages, one at a time in the order they arrive, on the platform's
// background worker, so the event thread keeps drawing frames while a package is unpacked
// and two installs never interleave their disk work. The unpacking is the platform's
// staged all-or-nothing install job (platform/archive/zip_install.h); a job is given only paths and
// options, and its outcome is handed back on the event thread, where app state changes.
#pragma once
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/zip_install.h"
#include "platform/loop/worker.h"

namespace kh {

struct PackageInstall {
  std::filesystem::path download;  // the finished download (or the zip itself, to resume one)
  std::filesystem::path zip;       // where the package lies while it is unpacked; deleted after
  std::filesystem::path target;    // the folder its entries go into
  InstallOptions options;          // onEvent is the queue's own
};

struct InstallOutcome {
  InstallResult result;
  std::vector<InstallEvent> events;  // in the order the job reported them
  std::string note;                  // on success, something left behind (a zip not deleted)
  bool ok() const { return result.ok; }
};

class InstallQueue {
 public:
  using Done = std::function<void(const InstallOutcome&)>;

  // The worker must outlive the queue.
  explicit InstallQueue(Worker& worker) : worker_(worker) {}
  // The running job stops at its next entry and cleans up after itself, leaving its zip to
  // be resumed or replaced; jobs not started do nothing; outcomes not delivered are dropped.
  ~InstallQueue();
  InstallQueue(const InstallQueue&) = delete;
  InstallQueue& operator=(const InstallQueue&) = delete;

  // Called on the loop's thread. The job first moves `download` to `zip` (replacing an
  // older file), unpacks `zip` into `target` and deletes it. On a failure other than a
  // cancel the zip is deleted too: nothing of a bad package stays. `done` runs later on
  // the loop's thread, also when the install throws (a failure, its zip deleted).
  void add(PackageInstall job, Done done);
  // For tests: called on the worker with every event of the jobs added from now on, inside
  // the install itself (it may throw, as a failing disk library would).
  void setEventHook(std::function<void(const InstallEvent&)> hook) { eventHook_ = std::move(hook); }
  // Jobs queued or running whose outcome has not been delivered.
  std::size_t inFlight() const { return inFlight_; }

 private:
  using EventHook = std::function<void(const InstallEvent&)>;
  static InstallOutcome install(const PackageInstall& job, const std::atomic<bool>& stop, const EventHook& hook);
  // The install threw (its staging went with the unpacking job): the download and the zip
  // go as with any package that cannot be installed, and the outcome is a failure.
  static InstallOutcome dropAfterThrow(const PackageInstall& job, const std::string& error);
  static InstallOutcome stopped(const std::string& error);
  void deliver(const std::weak_ptr<int>& alive, const Done& done, const InstallOutcome& outcome);

  Worker& worker_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::size_t inFlight_ = 0;
  EventHook eventHook_;
};

}  // namespace kh
