#include "content/lesson_downloads.h"

#include "content/content_texts.h"
#include "content/download_files.h"
#include "content/install_log.h"
#include "platform/archive/zip_reader.h"

namespace kh {

LessonDownloads::~LessonDownloads() {
  for (auto& [key, d] : downloads_) {
    if (d.probe) d.probe->cancel();
    if (d.transfer) d.transfer->cancel();
  }
}

void LessonDownloads::downloadLesson(const Lesson& l) {
  const std::string& ext = p_.settings.movie_ext;
  // The handler passes the lesson's id field (filled at start-up), which holds its id.
  const int id = ids_.id(l.idField()).value_or(l.id);
  startDownload(p_.settings.content_server + l.urlPath(ext), id, l.packageFolder(), l.packageFileName(ext));
}

void LessonDownloads::startDownload(const std::string& url, int book_id, const std::string& folder,
                                    const std::string& zipFileName) {
  // Only names that stay below the content root are used as paths.
  if (!isSafeEntryName(folder) || !isPlainFileName(zipFileName)) {
    p_.log.trace("LOG ERROR: refusing a package path '" + folder + "/" + zipFileName + "'");
    return;
  }
  const std::uint64_t key = nextKey_++;
  Download& d = downloads_[key];
  d.id = book_id;
  d.folder = folder;
  d.zipFileName = zipFileName;
  d.zip = root_.resolve(folder + "/" + zipFileName);
  // A lesson of the catalogue must bring its presence path; otherwise the row would look
  // Present with nothing behind it.
  const std::string& ext = p_.settings.movie_ext;
  if (const Lesson* l = findLesson(book_id);
      l && l->packageFolder() == folder && l->packageFileName(ext) == zipFileName)
    d.topLevel = l->packageTopLevel(ext);
  // Nothing on the screen changes while the probe runs (the row looks Missing).
  d.probe = p_.net.probe(p_.settings.content_server + "/",
                         [this, key, url](bool reachable) { onReport(key, reachable, url); });
}

void LessonDownloads::onReport(std::uint64_t key, bool reachable, const std::string& url) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  Download& d = it->second;
  d.probe.reset();
  if (!reachable) {
    messages_.showFor(unreachableText());
    downloads_.erase(it);
    return;
  }
  StreamCallbacks cb;
  cb.onComplete = [this, key](const std::string& path) { onComplete(key, path); };
  cb.onFailure = [this, key](const std::string& error) { onFailure(key, error); };
  // The package goes to its part file, continuing what a cut download left there.
  d.transfer = p_.net.get(url, nextDownloadTarget(d.zip).string(), std::move(cb), packageGetOptions(d.zip));
  rows_.dlSwitchAll(d.id, false);
  rows_.progSwitchAll(d.id, true, progressOf(d.transfer));
}

void LessonDownloads::onFailure(std::uint64_t key, const std::string& error) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  const int id = it->second.id;
  // What the cut transfer kept is of no use once another download put the lesson in place.
  if (isPresent(it->second)) p_.net.discardPart(resumablePartOf(it->second.zip).string());
  downloads_.erase(it);
  rows_.dlSwitchAll(id, true);
  rows_.progSwitchAll(id, false);
  messages_.showFor(downloadFailedText());
  p_.log.trace("An error occured: " + error);
}

void LessonDownloads::onComplete(std::uint64_t key, const std::string& path) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  Download& d = it->second;
  if (std::string line = resumedLine(*d.transfer, d.zipFileName); !line.empty()) p_.log.trace(line);
  p_.log.trace("The file is written.");
  PackageInstall job;
  job.download = path;
  job.zip = d.zip;
  job.target = root_.resolve(d.folder);
  // The package brings its own lesson and nothing else: other top-level items (a sibling
  // lesson's folder, say) are skipped rather than replacing what is installed.
  if (!d.topLevel.empty()) {
    job.options.requiredTopLevel = {d.topLevel};
    job.options.onlyRequiredTopLevel = true;
  }
  // The progress control stays shown (its bar full) until the install is done.
  installs_.add(std::move(job), [this, key](const InstallOutcome& r) { onInstalled(key, r); });
}

void LessonDownloads::onInstalled(std::uint64_t key, const InstallOutcome& result) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  const int id = it->second.id;
  const std::filesystem::path zip = it->second.zip;
  downloads_.erase(it);
  logInstall(p_.log, result);
  if (result.ok()) {
    // A part file an earlier, cut download of this package left is of no use now.
    p_.net.discardPart(resumablePartOf(zip).string());
    rows_.progSwitchAll(id, false);
    return;
  }
  // A package that cannot be opened or unpacked is gone with its staging; the row is
  // Missing again and a new tap starts over.
  p_.log.trace("An error occured: " + result.result.error.reason);
  rows_.dlSwitchAll(id, true);
  rows_.progSwitchAll(id, false);
  messages_.showFor(downloadFailedText());
}

bool LessonDownloads::isPresent(const Download& d) const {
  return !d.topLevel.empty() && files::exists(root_.resolve(d.folder) / d.topLevel);
}

void LessonDownloads::registerHandlers(HandlerRegistry& h) {
  for (const Lesson& l : lessons()) {
    const Lesson* lesson = &l;
    h.add(l.downloadHandlerName(), [this, lesson] { downloadLesson(*lesson); });
  }
  h.declare("startDownload");
  h.declare("showMsg");
}

}  // namespace kh
