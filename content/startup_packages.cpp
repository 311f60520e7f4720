#include "content/startup_packages.h"

#include "catalogue/catalogue.h"
#include "content/content_texts.h"
#include "content/download_files.h"
#include "content/install_log.h"
#include "content/lesson_rows.h"
#include "platform/archive/zip_install.h"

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
  if (listening_) p_.net.removeChangeListener("onNetworkChange");
  for (auto& [key, t] : transfers_) t->cancel();
}

bool StartupPackages::contentReady() const {
  if (!root_.isSet()) return false;
  const fs::path& s = p_.paths.storage;
  return files::isDirectory(s / root_.tashvigh()) && files::isDirectory(s / root_.tizer()) &&
         !files::exists(s / root_.tashvighZip()) && !files::exists(s / root_.tizerZip());
}

void StartupPackages::mainMenuStep() {
  if (!root_.isSet()) return;
  if (!swept_) {
    // Once per run, before anything is fetched or unpacked: what a run that was cut off
    // left behind (staging folders, download files, the zips of lessons in place) goes.
    swept_ = true;
    const fs::path base = p_.paths.storage / root_.baseDir();
    SweepResult sweep = sweepStaging(base);
    const int downloads = sweepDownloadLeftovers(base);
    const int zips = sweepZipsOfPresentLessons(base, p_.settings.movie_ext);
    if (sweep.removed || sweep.restored || downloads || zips)
      p_.log.trace("swept " + std::to_string(sweep.removed) + " staging folders, restored " +
                   std::to_string(sweep.restored) + " items, removed " + std::to_string(downloads) +
                   " download files and " + std::to_string(zips) + " files of lessons in place");
    for (const std::string& e : sweep.errors) p_.log.trace("LOG ERROR: " + e);
  }
  if (!listening_) {
    listening_ = true;
    p_.net.addChangeListener("onNetworkChange", [this] { onNetworkChange(); });
  }
  startMissing();
  const fs::path& s = p_.paths.storage;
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
  return p_.settings.content_server + std::string(kContentUrlPrefix) + zipFileName;
}

Control* StartupPackages::panel(const char* part) const {
  Control* content = p_.stage.root().find("content");
  if (!content || !part) return content;
  return content->child(part);
}

void StartupPackages::contentDownload(const std::string& url, const std::string& zipFileName) {
  if (!isPlainFileName(zipFileName)) {
    p_.log.trace("LOG ERROR: refusing a package name '" + zipFileName + "'");
    return;
  }
  const std::uint64_t key = nextKey_++;
  const fs::path zip = root_.resolve(zipFileName);
  StreamCallbacks cb;
  cb.onFailure = [this, key, zipFileName, zip](const std::string& error) {
    auto it = transfers_.find(key);
    if (it == transfers_.end()) return;
    const bool followed = it->second == panelTransfer_;
    transfers_.erase(it);
    p_.log.trace("LOG ERROR: " + error);
    // What the cut transfer kept is of no use once another download put the package in place.
    if (files::isDirectory(root_.resolve(stemOf(zipFileName)))) p_.net.discardPart(resumablePartOf(zip).string());
    // The panel stays shown, its bar on the failed download, until the next try.
    if (followed)
      if (Control* txt = panel("content_txt")) txt->text = panelFailedText();
  };
  cb.onComplete = [this, key, zipFileName](const std::string& path) {
    auto it = transfers_.find(key);
    if (it != transfers_.end()) {
      if (std::string line = resumedLine(*it->second, zipFileName); !line.empty()) p_.log.trace(line);
      transfers_.erase(it);
    }
    if (Control* content = panel()) content->visible = false;
    p_.log.trace("The file is written.");
    install(zipFileName, path, false);
  };
  // The package goes to its part file, continuing what a cut download left there.
  auto transfer = p_.net.get(url, nextDownloadTarget(zip).string(), std::move(cb), packageGetOptions(zip));
  transfers_[key] = transfer;
  // The panel follows the newest download.
  panelTransfer_ = transfer;
  if (Control* bar = panel("content_prog")) bar->progressSource = progressOf(transfer);
  if (Control* txt = panel("content_txt")) txt->text = panelDownloadingText();
  if (Control* content = panel()) content->visible = true;
}

void StartupPackages::unzipFile(const std::string& zip) {
  const fs::path path = p_.paths.storage / zip;
  const std::string zipName = path.filename().string();
  // Only a zip lying directly in the content root is unpacked (and then deleted).
  if (!isPlainFileName(zipName) ||
      fs::path(zip).lexically_normal() != fs::path(root_.baseDir() + zipName).lexically_normal()) {
    p_.log.trace("LOG ERROR: refusing to unpack '" + zip + "'");
    return;
  }
  // One install of a zip at a time; a second entry while it runs has nothing to add.
  if (installing_.count(zipName)) return;
  install(zipName, path, true);
}

void StartupPackages::install(const std::string& zipFileName, const fs::path& download, bool resumed) {
  PackageInstall job;
  job.download = download;
  job.zip = root_.resolve(zipFileName);
  job.target = p_.paths.storage / root_.baseDir();
  // Unpacked into the content root: anything beside its own folder would replace a book.
  job.options.requiredTopLevel = {stemOf(zipFileName)};
  job.options.onlyRequiredTopLevel = true;
  installing_.insert(zipFileName);
  installs_.add(std::move(job),
                [this, zipFileName, resumed](const InstallOutcome& r) { onInstalled(zipFileName, resumed, r); });
}

void StartupPackages::onInstalled(const std::string& zipFileName, bool resumed, const InstallOutcome& result) {
  if (auto it = installing_.find(zipFileName); it != installing_.end()) installing_.erase(it);
  logInstall(p_.log, result);
  if (!result.ok()) {
    p_.log.trace("LOG ERROR: " + zipFileName + ": " + result.result.error.reason);
    // The zip is gone with the bad package. One left behind by a cut-off run is fetched
    // again; a fresh download that cannot be installed ends the chain here (a package
    // without its top folder would otherwise be fetched again and again).
    if (resumed && findStartupPackage(zipFileName)) {
      if (!files::isDirectory(root_.resolve(stemOf(zipFileName))))
        contentDownload(packageUrl(zipFileName), zipFileName);
    } else {
      showFailure();
    }
    return;
  }
  // A part file an earlier, cut download of this package left is of no use now.
  p_.net.discardPart(resumablePartOf(root_.resolve(zipFileName)).string());
  // The chain: a finished tashvigh is followed by tizer while that is missing.
  startMissing();
}

void StartupPackages::showFailure() {
  Control* content = panel();
  if (!content) return;
  if (Control* txt = content->child("content_txt")) txt->text = panelFailedText();
  content->visible = true;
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
