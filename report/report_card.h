// The report card: opened from the main menu (`calkarnameh`), which re-reads the scores
// and computes the 86 lesson averages; once the start-up packages are in place it leaves
// the main menu as a planet tap does and shows "karnameh", with one button per book page
// and the upload. The averages stay as computed while the pupil moves between the card
// and its pages.
//
// It owns the models (averages, pages, upload) and their adapters, the only parts that
// touch controls; the stage and binder it is given are theirs.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/base/shell_calls.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/timeline.h"
#include "platform/net/network.h"
#include "report/lesson_averages.h"
#include "report/report_card_adapter.h"
#include "report/report_pages.h"
#include "report/report_pages_adapter.h"
#include "report/report_upload.h"
#include "report/report_upload_adapter.h"
#include "store/score_store.h"

namespace kh {

class ReportCard : public FieldSource {
 public:
  // The platform services the card uses; the stage and binder only through its adapters.
  struct Services {
    DebugLog& log;
    Network& net;
    const Settings& settings;
    Stage& stage;
    Binder& binder;
  };

  // contentReady: both start-up packages are unpacked, evaluated afresh at every opening.
  ReportCard(const Services& services, ShellCalls& shell, ScoreStore& store, std::function<bool()> contentReady);

  // contract name: calkarnameh
  // The report card's opening from the main menu.
  void open();

  void bindSetups(Timeline& timeline);
  void registerHandlers(HandlerRegistry& handlers);

  // The averages `k_<p>_f<N>` and the pages' xpos and ypos.
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

  LessonAverages& averages() { return averages_; }
  ReportPages& pages() { return pages_; }
  ReportUpload& upload() { return upload_; }
  ReportPagesAdapter& pagesAdapter() { return pagesAdapter_; }

 private:
  ShellCalls& shell_;
  ScoreStore& store_;
  std::function<bool()> contentReady_;
  LessonAverages averages_;
  ReportPages pages_;
  ReportUpload upload_;
  ReportPagesAdapter pagesAdapter_;
  ReportUploadAdapter uploadAdapter_;
  ReportCardAdapter cardAdapter_;
};

}  // namespace kh
