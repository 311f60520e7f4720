// Fetching one lesson package: the download handler of a lesson (`o_f1_download`,
// `f_f14_download`, ...) probes the content server, streams the package into the content
// tree with its progress in the lesson's row, has the install queue unpack it into the
// package folder, and leaves the row Present; an unreachable server or a failure shows a
// message for 3000 ms and leaves the row Missing. Downloads of several lessons run at once,
// each with its own file and row. `startDownload(url, book_id, folder, zipFileName)` is the
// same by the document's values.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "content/content_root.h"
#include "content/lesson_states.h"
#include "content/message_box.h"
#include "content/package_fetch.h"
#include "platform/base/debug_log.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/net/network.h"

namespace kh {

class LessonDownloads {
 public:
  LessonDownloads(Network& net, DebugLog& log, const Settings& settings, const ContentRoot& root, LessonStates& rows,
                  MessageBox& messages, PackageFetch& fetch)
      : net_(net), log_(log), settings_(settings), root_(root), rows_(rows), messages_(messages), fetch_(fetch) {}
  // Probes still running are cancelled.
  ~LessonDownloads();
  LessonDownloads(const LessonDownloads&) = delete;
  LessonDownloads& operator=(const LessonDownloads&) = delete;

  // contract name: startDownload. `book_id` carries the lesson id (its row); `folder` is the
  // package folder below the content root ("olum", "olum/sher"), `zipFileName` the package
  // file name ("f1.zip").
  void startDownload(const std::string& url, int book_id, const std::string& folder, const std::string& zipFileName);
  // contract name: o_f1_download, f_f14_download, ... (the lesson's download handler)
  void downloadLesson(const Lesson& lesson);

  // Probes, transfers and installs of this subsystem still in flight.
  std::size_t inFlight() const { return downloads_.size(); }

  // The download handlers, and the names that take arguments (declared, so every name can
  // be listed; they are called directly): startDownload, showMsg.
  void registerHandlers(HandlerRegistry& handlers);

 private:
  struct Download {
    const Lesson* row = nullptr;  // the lesson whose row follows it (none: no row changes)
    Package package;
    std::shared_ptr<Transfer> probe;
  };
  // The catalogue's package of a lesson.
  Package packageOf(const Lesson& lesson) const;
  void begin(const Lesson* row, Package package);
  void onReport(std::uint64_t key, bool reachable);
  void onFailure(std::uint64_t key, const std::string& error);
  void onInstalled(std::uint64_t key, const InstallOutcome& result);
  // The row is Missing again with the download failure message.
  void fail(const Lesson* row);

  Network& net_;
  DebugLog& log_;
  const Settings& settings_;
  const ContentRoot& root_;
  LessonStates& rows_;
  MessageBox& messages_;
  PackageFetch& fetch_;
  std::map<std::uint64_t, Download> downloads_;
  std::uint64_t nextKey_ = 1;
};

}  // namespace kh
