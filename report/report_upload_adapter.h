// The upload's screen side: the only code of the upload that touches controls. It draws
// the upload's two indicators onto the report card (`sendcomp`, `errorsend`) at the card's
// entry and on each of their changes, when the card is on the display: an answer that
// comes while the pupil is elsewhere changes no control, and the card's next entry puts
// both out.
#pragma once
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "report/report_upload.h"

namespace kh {

class ReportUploadAdapter {
 public:
  ReportUploadAdapter(Stage& stage, Binder& binder, ReportUpload& upload);
  ReportUploadAdapter(const ReportUploadAdapter&) = delete;
  ReportUploadAdapter& operator=(const ReportUploadAdapter&) = delete;

  // The card's entry: both indicators out (a missing one is a defect).
  void setUpCard();

 private:
  // Shows each indicator as the upload's state has it, where the card is on the display.
  void drawIndicators();

  Stage& stage_;
  Binder& binder_;
  ReportUpload& upload_;
};

}  // namespace kh
