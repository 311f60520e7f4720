#include "content/lesson_downloads.h"

#include "content/content_texts.h"
#include "content/download_files.h"
#include "platform/archive/zip_reader.h"

namespace kh {

LessonDownloads::~LessonDownloads() {
  for (auto& [key, d] : downloads_)
    if (d.probe) d.probe->cancel();
}

Package LessonDownloads::packageOf(const Lesson& l) const {
  const std::string& ext = settings_.movie_ext;
  Package p;
  p.url = settings_.content_server + l.urlPath(ext);
  p.zip = root_.resolve(l.packageFolder() + "/" + l.packageFileName(ext));
  p.target = root_.resolve(l.packageFolder());
  // A lesson of the catalogue must bring its presence path; otherwise the row would look
  // Present with nothing behind it.
  p.topLevel = l.packageTopLevel(ext);
  return p;
}

void LessonDownloads::downloadLesson(const Lesson& l) { begin(&l, packageOf(l)); }

// contract name: startDownload
void LessonDownloads::startDownload(const std::string& url, int book_id, const std::string& folder,
                                    const std::string& zipFileName) {
  // Only names that stay below the content root are used as paths.
  if (!isSafeEntryName(folder) || !isPlainFileName(zipFileName)) {
    log_.trace("LOG ERROR: refusing a package path '" + folder + "/" + zipFileName + "'");
    return;
  }
  const Lesson* l = findLesson(book_id);
  // The catalogue's own package of the lesson is the typed one; other values are fetched
  // as given, with nothing known of what they must bring.
  if (l && l->packageFolder() == folder && l->packageFileName(settings_.movie_ext) == zipFileName) {
    Package p = packageOf(*l);
    p.url = url;
    begin(l, std::move(p));
    return;
  }
  Package p;
  p.url = url;
  p.zip = root_.resolve(folder + "/" + zipFileName);
  p.target = root_.resolve(folder);
  begin(l, std::move(p));
}

void LessonDownloads::begin(const Lesson* row, Package package) {
  const std::uint64_t key = nextKey_++;
  Download& d = downloads_[key];
  d.row = row;
  d.package = std::move(package);
  if (row) rows_.probing(*row);
  // Nothing on the screen changes while the probe runs (the row looks Missing).
  d.probe = net_.probe(settings_.content_server + "/", [this, key](bool reachable) { onReport(key, reachable); });
}

void LessonDownloads::onReport(std::uint64_t key, bool reachable) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  Download& d = it->second;
  d.probe.reset();
  if (!reachable) {
    messages_.showFor(unreachableText());
    if (d.row) rows_.probeEnded(*d.row);
    downloads_.erase(it);
    return;
  }
  FetchCallbacks cb;
  cb.failed = [this, key](const std::string& error) { onFailure(key, error); };
  // The progress control stays shown (its bar full) until the install is done.
  cb.installed = [this, key](const InstallOutcome& r) { onInstalled(key, r); };
  auto transfer = fetch_.fetch(d.package, std::move(cb));
  if (d.row) rows_.downloading(*d.row, progressOf(transfer));
}

void LessonDownloads::fail(const Lesson* row) {
  if (row) rows_.downloadFailed(*row);
  messages_.showFor(downloadFailedText());
}

void LessonDownloads::onFailure(std::uint64_t key, const std::string& error) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  const Lesson* row = it->second.row;
  downloads_.erase(it);
  fail(row);
  log_.trace("An error occured: " + error);
}

void LessonDownloads::onInstalled(std::uint64_t key, const InstallOutcome& result) {
  auto it = downloads_.find(key);
  if (it == downloads_.end()) return;
  const Lesson* row = it->second.row;
  downloads_.erase(it);
  if (result.ok()) {
    if (row) rows_.downloadEnded(*row);
    return;
  }
  // A package that cannot be opened or unpacked is gone with its staging; the row is
  // Missing again and a new tap starts over.
  log_.trace("An error occured: " + result.result.error.reason);
  fail(row);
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
