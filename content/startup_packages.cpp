#include "content/startup_packages.h"

#include "catalogue/catalogue.h"
#include "content/download_files.h"
#include "platform/archive/zip_install.h"
#include "platform/base/files.h"

namespace kh {

namespace fs = std::filesystem;

namespace {
// "tashvigh.zip" -> "tashvigh": the top folder the package must hold.
std::string stemOf(const std::string& zipFileName) {
  const std::string ext = ".zip";
  if (zipFileName.size() > ext.size() && zipFileName.compare(zipFileName.size() - ext.size(), ext.size(), ext) == 0)
    return zipFileName.substr(0, zipFileName.size() - ext.size());
  return zipFileName;
}
}  // namespace

StartupPackages::~StartupPackages() {
  if (listening_) net_.removeChangeListener("onNetworkChange");
  for (auto& [key, t] : transfers_) t->cancel();
}

bool StartupPackages::contentReady() const {
  if (!root_.isSet()) return false;
  const fs::path& s = storage();
  return files::isDirectory(s / root_.tashvigh()) && files::isDirectory(s / root_.tizer()) &&
         !files::exists(s / root_.tashvighZip()) && !files::exists(s / root_.tizerZip());
}

void StartupPackages::mainMenuStep() {
  if (!root_.isSet()) return;
  if (!swept_) {
    // Once per run, before anything is fetched or unpacked: what a run that was cut off
    // left behind (staging folders, download files, the zips of lessons in place) goes.
    swept_ = true;
    const fs::path base = storage() / root_.baseDir();
    SweepResult sweep = sweepStaging(base);
    const int downloads = sweepDownloadLeftovers(base);
    const int zips = sweepZipsOfPresentLessons(base, settings_.movie_ext);
    if (sweep.removed || sweep.restored || downloads || zips)
      log_.trace("swept " + std::to_string(sweep.removed) + " staging folders, restored " +
                 std::to_string(sweep.restored) + " items, removed " + std::to_string(downloads) +
                 " download files and " + std::to_string(zips) + " files of lessons in place");
    // A staging folder whose old items could not all be put back stays for the next sweep.
    if (sweep.kept) log_.trace("kept " + std::to_string(sweep.kept) + " staging folders for the next sweep");
    for (const std::string& e : sweep.errors) log_.trace("LOG ERROR: " + e);
  }
  if (!listening_) {
    listening_ = true;
    net_.addChangeListener("onNetworkChange", [this] { onNetworkChange(); });
  }
  startMissing();
  const fs::path& s = storage();
  if (files::exists(s / root_.tashvighZip())) unzipFile(root_.tashvighZip());
  else if (files::exists(s / root_.tizerZip())) unzipFile(root_.tizerZip());
}

void StartupPackages::onNetworkChange() { startMissing(); }

void StartupPackages::startMissing() {
  if (!root_.isSet()) return;
  for (const StartupPackage& pkg : startupPackages()) {
    const std::string zipName = pkg.zipFileName();
    if (files::isDirectory(root_.resolve(std::string(pkg.folder)))) continue;
    // A package on its way (being unpacked, or a zip left to be unpacked again) is not
    // fetched a second time.
    if (installing_.count(zipName) || files::exists(root_.resolve(zipName))) return;
    contentDownload(packageUrl(zipName), zipName);
    return;
  }
}

std::string StartupPackages::packageUrl(const std::string& zipFileName) const {
  return settings_.content_server + std::string(kContentUrlPrefix) + zipFileName;
}

Package StartupPackages::packageOf(const std::string& zipFileName, const std::string& url) const {
  Package p;
  p.url = url;
  p.zip = root_.resolve(zipFileName);
  p.target = storage() / root_.baseDir();
  // Unpacked into the content root: anything beside its own folder would replace a book.
  p.topLevel = stemOf(zipFileName);
  return p;
}

// contract name: contentDownload
void StartupPackages::contentDownload(const std::string& url, const std::string& zipFileName) {
  if (!isPlainFileName(zipFileName)) {
    log_.trace("LOG ERROR: refusing a package name '" + zipFileName + "'");
    return;
  }
  const std::uint64_t key = nextKey_++;
  FetchCallbacks cb;
  cb.failed = [this, key](const std::string& error) {
    auto it = transfers_.find(key);
    if (it == transfers_.end()) return;
    const bool followed = it->second == panelTransfer_;
    transfers_.erase(it);
    log_.trace("LOG ERROR: " + error);
    // The panel stays shown, its bar on the failed download, until the next try.
    if (followed) panel_.downloadFailed();
  };
  cb.written = [this, key, zipFileName] {
    transfers_.erase(key);
    installing_.insert(zipFileName);
    panel_.hide();
  };
  cb.installed = [this, zipFileName](const InstallOutcome& r) { onInstalled(zipFileName, false, r); };
  auto transfer = fetch_.fetch(packageOf(zipFileName, url), std::move(cb));
  transfers_[key] = transfer;
  // The panel follows the newest download.
  panelTransfer_ = transfer;
  panel_.downloading(progressOf(transfer));
}

// contract name: unzipFile
void StartupPackages::unzipFile(const std::string& zip) {
  const fs::path path = storage() / zip;
  const std::string zipName = path.filename().string();
  // Only a zip lying directly in the content root is unpacked (and then deleted).
  if (!isPlainFileName(zipName) ||
      fs::path(zip).lexically_normal() != fs::path(root_.baseDir() + zipName).lexically_normal()) {
    log_.trace("LOG ERROR: refusing to unpack '" + zip + "'");
    return;
  }
  // One install of a zip at a time; a second entry while it runs has nothing to add.
  if (installing_.count(zipName)) return;
  installing_.insert(zipName);
  FetchCallbacks cb;
  cb.installed = [this, zipName](const InstallOutcome& r) { onInstalled(zipName, true, r); };
  fetch_.install(packageOf(zipName), path, std::move(cb));
}

void StartupPackages::onInstalled(const std::string& zipFileName, bool resumed, const InstallOutcome& result) {
  if (auto it = installing_.find(zipFileName); it != installing_.end()) installing_.erase(it);
  if (!result.ok()) {
    log_.trace("LOG ERROR: " + zipFileName + ": " + result.result.error.reason);
    // The zip is gone with the bad package. One left behind by a cut-off run is fetched
    // again; a fresh download that cannot be installed ends the chain here (a package
    // without its top folder would otherwise be fetched again and again).
    if (resumed && findStartupPackage(zipFileName)) {
      if (!files::isDirectory(root_.resolve(stemOf(zipFileName))))
        contentDownload(packageUrl(zipFileName), zipFileName);
    } else {
      panel_.failed();
    }
    return;
  }
  // The chain: a finished tashvigh is followed by tizer while that is missing.
  startMissing();
}

void StartupPackages::registerHandlers(HandlerRegistry& h) {
  h.add("onNetworkChange", [this] { onNetworkChange(); });
  h.declare("contentDownload");
  h.declare("unzipFile");
}

std::optional<std::string> StartupPackages::field(const std::string& name) const {
  if (name == "contentReady") return std::string(contentReady() ? "true" : "false");
  return std::nullopt;
}

void StartupPackages::fieldNames(std::vector<std::string>& out) const { out.emplace_back("contentReady"); }

}  // namespace kh
