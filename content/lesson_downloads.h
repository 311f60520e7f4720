// Fetching one lesson package: `startDownload(url, book_id, folder, zipFileName)` probes
// the content server, streams the package into the content tree with its progress in the
// lesson row, has the install queue unpack it into the package folder, and leaves the row
// Present; an unreachable server or a failure shows a message for 3000 ms and leaves the
// row Missing. Downloads of several lessons run at once, each with its own file and row.
// It registers one download handler per lesson (`o_f1_download`, `f_f14_download`, ...).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content_root.h"
#include "content/install_queue.h"
#include "content/lesson_id_fields.h"
#include "content/lesson_rows.h"
#include "content/message_box.h"
#include "platform/platform.h"

namespace kh {

class LessonDownloads {
 public:
  LessonDownloads(Platform& platform, const ContentRoot& root, const LessonIdFields& ids, LessonRows& rows,
                  MessageBox& messages, InstallQueue& installs)
      : p_(platform), root_(root), ids_(ids), rows_(rows), messages_(messages), installs_(installs) {}
  // Probes and transfers still running are cancelled (their part files go with them).
  ~LessonDownloads();
  LessonDownloads(const LessonDownloads&) = delete;
  LessonDownloads& operator=(const LessonDownloads&) = delete;

  // `book_id` carries the lesson id; `folder` is the package folder below the content
  // root ("olum", "olum/sher"), `zipFileName` the package file name ("f1.zip").
  void startDownload(const std::string& url, int book_id, const std::string& folder, const std::string& zipFileName);
  // The lesson's download handler: startDownload with the catalogue's values.
  void downloadLesson(const Lesson& lesson);

  // Probes, transfers and installs of this subsystem still in flight.
  std::size_t inFlight() const { return downloads_.size(); }

  // The download handlers, and the names that take arguments (declared, so every name can
  // be listed; they are called directly): startDownload, showMsg.
  void registerHandlers(HandlerRegistry& handlers);

 private:
  struct Download {
    int id = 0;
    std::string folder, zipFileName;
    std::filesystem::path zip;
    std::string topLevel;  // what the package must put in place ("f2"); empty: unknown
    std::shared_ptr<Transfer> probe, transfer;
  };
  void onReport(std::uint64_t key, bool reachable, const std::string& url);
  void onFailure(std::uint64_t key, const std::string& error);
  void onComplete(std::uint64_t key, const std::string& path);
  void onInstalled(std::uint64_t key, const InstallOutcome& result);
  // The lesson's package is in place (its top-level item exists).
  bool isPresent(const Download& d) const;

  Platform& p_;
  const ContentRoot& root_;
  const LessonIdFields& ids_;
  LessonRows& rows_;
  MessageBox& messages_;
  InstallQueue& installs_;
  std::map<std::uint64_t, Download> downloads_;
  std::uint64_t nextKey_ = 1;
};

}  // namespace kh
