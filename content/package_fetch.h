// Download-then-install of one package, shared by the lesson downloads and the start-up
// packages: the package streams into its resumable part file (content/download_files.h),
// the finished file goes to the install queue, which unpacks it into its folder, and the
// part file an earlier, cut download left is discarded once the package is in place. Each
// transfer is keyed, so several run at once; the caller hears of each step through its own
// callbacks and decides what the pupil sees and what the failure lines say.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/install_queue.h"
#include "platform/base/debug_log.h"
#include "platform/net/network.h"

namespace kh {

struct Package {
  std::string url;
  std::filesystem::path zip;     // where it lies while it is unpacked ("<root>/olum/f2.zip")
  std::filesystem::path target;  // the folder its entries go into
  std::string topLevel;          // the one top-level item it must bring ("f2"); empty: unknown
  std::string zipFileName() const { return zip.filename().string(); }
  // The package's top-level item is in place.
  bool present() const;
};

struct FetchCallbacks {
  // The transfer failed; what it kept stays in the part file unless the package is present.
  std::function<void(const std::string& error)> failed;
  // The package arrived whole, before "The file is written." and its install.
  std::function<void()> written;
  // The install is done (ok or not); logged already, the part file gone on success.
  std::function<void(const InstallOutcome& outcome)> installed;
};

class PackageFetch {
 public:
  PackageFetch(Network& net, DebugLog& log, InstallQueue& installs) : net_(net), log_(log), installs_(installs) {}
  // Transfers still running are cancelled (their fresh part files go with them).
  ~PackageFetch();
  PackageFetch(const PackageFetch&) = delete;
  PackageFetch& operator=(const PackageFetch&) = delete;

  // Streams the package, continuing what a cut download left in its part file; returns the
  // transfer (its progress is what a bar follows).
  std::shared_ptr<Transfer> fetch(const Package& package, FetchCallbacks callbacks);
  // Installs a file already on disk (the package's zip itself, to resume an install).
  void install(const Package& package, const std::filesystem::path& download, FetchCallbacks callbacks);

  // Transfers running.
  std::size_t transfers() const { return transfers_.size(); }

 private:
  struct Running {
    Package package;
    std::shared_ptr<Transfer> transfer;
    FetchCallbacks callbacks;
  };
  void onFailure(std::uint64_t key, const std::string& error);
  void onComplete(std::uint64_t key, const std::string& path);

  Network& net_;
  DebugLog& log_;
  InstallQueue& installs_;
  std::map<std::uint64_t, Running> transfers_;
  std::uint64_t nextKey_ = 1;
};

// The progress a bar follows, kept alive by the transfer it belongs to.
std::shared_ptr<const TransferProgress> progressOf(const std::shared_ptr<Transfer>& transfer);

}  // namespace kh
