#include "report/report_upload_adapter.h"

namespace kh {

namespace {
constexpr const char* kSent = "sendcomp";
constexpr const char* kFailed = "errorsend";
}  // namespace

ReportUploadAdapter::ReportUploadAdapter(Stage& stage, Binder& binder, ReportUpload& upload)
    : stage_(stage), binder_(binder), upload_(upload) {
  upload_.addListener([this](ReportUpload::Change change) {
    if (change == ReportUpload::Change::Indicators) drawIndicators();
  });
}

void ReportUploadAdapter::setUpCard() {
  // Each entry finds both on the card (a missing one is a defect), then puts them out.
  for (const char* indicator : {kSent, kFailed}) binder_.control(indicator);
  upload_.clearIndicators();
}

void ReportUploadAdapter::drawIndicators() {
  // The pupil may have left the card before the answer came; its next entry hides both.
  const ReportUpload::Indicators& shown = upload_.indicators();
  if (Control* c = stage_.root().find(kSent)) c->visible = shown.sent;
  if (Control* c = stage_.root().find(kFailed)) c->visible = shown.failed;
}

}  // namespace kh
