#include "content/install_queue.h"

#include <system_error>

namespace kh {

namespace fs = std::filesystem;

InstallQueue::~InstallQueue() { stop_->store(true); }

void InstallQueue::add(PackageInstall job, Done done) {
  ++inFlight_;
  std::shared_ptr<std::atomic<bool>> stop = stop_;
  std::weak_ptr<int> alive = alive_;
  auto shared = std::make_shared<const PackageInstall>(std::move(job));
  auto deliverIt = [this, alive, done](InstallOutcome outcome) { deliver(alive, done, outcome); };
  worker_.run([shared, stop, hook = eventHook_] { return install(*shared, *stop, hook); }, deliverIt,
              [this, alive, shared, deliverIt](const std::string& error) {
                if (alive.expired()) return;
                // What the thrown install left goes on the worker, like the rest of its disk
                // work; the outcome is a failure either way.
                worker_.run([shared, error] { return dropAfterThrow(*shared, error); }, deliverIt,
                            [deliverIt, error](const std::string&) { deliverIt(stopped(error)); });
              });
}

void InstallQueue::deliver(const std::weak_ptr<int>& alive, const Done& done, const InstallOutcome& outcome) {
  if (alive.expired()) return;
  --inFlight_;
  if (done) done(outcome);
}

InstallOutcome InstallQueue::stopped(const std::string& error) {
  InstallOutcome out;
  out.result.error = {ZipFault::writeFailed, "the install stopped: " + error};
  return out;
}

InstallOutcome InstallQueue::dropAfterThrow(const PackageInstall& job, const std::string& error) {
  // The unpacking job took its staging folder with it as the exception left it.
  std::error_code ec;
  fs::remove(job.download, ec);
  fs::remove(job.zip, ec);
  return stopped(error);
}

InstallOutcome InstallQueue::install(const PackageInstall& job, const std::atomic<bool>& stop, const EventHook& hook) {
  InstallOutcome out;
  if (stop.load()) {
    out.result.error = {ZipFault::cancelled, "cancelled"};
    return out;
  }
  std::error_code ec;
  if (job.download != job.zip) {
    fs::rename(job.download, job.zip, ec);
    if (ec) {
      std::error_code rm;
      fs::remove(job.download, rm);
      out.result.error = {ZipFault::moveFailed,
                          "cannot move the download to " + job.zip.string() + ": " + ec.message()};
      return out;
    }
  }
  InstallOptions options = job.options;
  // Too little room is found when the archive is opened, before anything is unpacked:
  // nothing installed is touched, and the zip goes like any package that cannot be installed.
  options.checkFreeSpace = true;
  ZipInstallJob* running = nullptr;
  options.onEvent = [&out, &stop, &running, &hook](const InstallEvent& e) {
    out.events.push_back(e);
    if (hook) hook(e);
    if (stop.load() && running) running->cancel();
  };
  ZipInstallJob unpack(job.zip, job.target, std::move(options));
  running = &unpack;
  out.result = unpack.run();
  if (out.result.ok) {
    fs::remove(job.zip, ec);
    if (ec) out.note = "cannot delete " + job.zip.string() + ": " + ec.message();
    if (!out.result.note.empty()) out.note += (out.note.empty() ? "" : "; ") + out.result.note;
  } else if (out.result.error.fault != ZipFault::cancelled) {
    // A package that cannot be installed is dropped whole; a cancelled one (the app is
    // ending) keeps its zip, to be resumed or replaced.
    fs::remove(job.zip, ec);
  }
  return out;
}

}  // namespace kh
