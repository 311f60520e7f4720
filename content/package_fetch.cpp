#include "content/package_fetch.h"

#include "content/download_files.h"
#include "content/install_log.h"
#include "platform/base/files.h"

namespace kh {

bool Package::present() const { return !topLevel.empty() && files::exists(target / topLevel); }

PackageFetch::~PackageFetch() {
  for (auto& [key, r] : transfers_) r.transfer->cancel();
}

std::shared_ptr<Transfer> PackageFetch::fetch(const Package& package, FetchCallbacks callbacks) {
  const std::uint64_t key = nextKey_++;
  StreamCallbacks cb;
  cb.onComplete = [this, key](const std::string& path) { onComplete(key, path); };
  cb.onFailure = [this, key](const std::string& error) { onFailure(key, error); };
  // The package goes to its part file, continuing what a cut download left there.
  auto transfer =
      net_.get(package.url, nextDownloadTarget(package.zip).string(), std::move(cb), packageGetOptions(package.zip));
  transfers_[key] = Running{package, transfer, std::move(callbacks)};
  return transfer;
}

void PackageFetch::onFailure(std::uint64_t key, const std::string& error) {
  auto it = transfers_.find(key);
  if (it == transfers_.end()) return;
  Running r = std::move(it->second);
  transfers_.erase(it);
  // What the cut transfer kept is of no use once another download put the package in place.
  if (r.package.present()) net_.discardPart(resumablePartOf(r.package.zip).string());
  if (r.callbacks.failed) r.callbacks.failed(error);
}

void PackageFetch::onComplete(std::uint64_t key, const std::string& path) {
  auto it = transfers_.find(key);
  if (it == transfers_.end()) return;
  Running r = std::move(it->second);
  transfers_.erase(it);
  if (std::string line = resumedLine(*r.transfer, r.package.zipFileName()); !line.empty()) log_.trace(line);
  if (r.callbacks.written) r.callbacks.written();
  log_.trace("The file is written.");
  install(r.package, path, std::move(r.callbacks));
}

void PackageFetch::install(const Package& package, const std::filesystem::path& download, FetchCallbacks callbacks) {
  PackageInstall job;
  job.download = download;
  job.zip = package.zip;
  job.target = package.target;
  // The package brings its own item and nothing else: other top-level items (a sibling
  // lesson's folder, a book beside a start-up package) are skipped rather than replacing
  // what is installed.
  if (!package.topLevel.empty()) {
    job.options.requiredTopLevel = {package.topLevel};
    job.options.onlyRequiredTopLevel = true;
  }
  installs_.add(std::move(job),
                [this, zip = package.zip, done = std::move(callbacks.installed)](const InstallOutcome& outcome) {
                  logInstall(log_, outcome);
                  // A part file an earlier, cut download of this package left is of no use now.
                  if (outcome.ok()) net_.discardPart(resumablePartOf(zip).string());
                  if (done) done(outcome);
                });
}

std::shared_ptr<const TransferProgress> progressOf(const std::shared_ptr<Transfer>& transfer) {
  if (!transfer) return nullptr;
  return std::shared_ptr<const TransferProgress>(transfer, &transfer->progress());
}

}  // namespace kh
