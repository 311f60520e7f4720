// The report card: opened from the main menu by `calkarnameh`, which re-reads the scores
// and computes the 86 lesson averages; once the start-up packages are in place it leaves
// the main menu as a planet tap does and shows "karnameh", with one button per book page
// and the upload. The averages stay as computed while the pupil moves between the card
// and its pages.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "platform/platform.h"
#include "report/lesson_averages.h"
#include "report/report_pages.h"
#include "report/report_upload.h"
#include "store/score_store.h"

namespace kh {

class ReportCard : public FieldSource {
 public:
  // contentReady: both start-up packages are unpacked, evaluated afresh at every opening.
  ReportCard(Platform& platform, ShellCalls& shell, ScoreStore& store, std::function<bool()> contentReady);

  // The report card's opening from the main menu.
  void calkarnameh();
  // Every entry to "karnameh": back, both indicators hidden, the book buttons, the upload.
  void setupReportCard();
  void bindSetups(Timeline& timeline);
  void registerHandlers(HandlerRegistry& handlers);

  // The averages `k_<p>_f<N>` and the pages' xpos and ypos.
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

  LessonAverages& averages() { return averages_; }
  ReportPages& pages() { return pages_; }
  ReportUpload& upload() { return upload_; }

 private:
  Platform& p_;
  ShellCalls& shell_;
  ScoreStore& store_;
  std::function<bool()> contentReady_;
  LessonAverages averages_;
  ReportPages pages_;
  ReportUpload upload_;
};

}  // namespace kh
