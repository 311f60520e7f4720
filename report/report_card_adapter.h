// The report card's own screen side ("karnameh"): the only code of the card that touches
// controls. Every entry ends a list drag left running, binds back, puts both upload
// indicators out, binds the book buttons and the upload button.
#pragma once
#include "platform/display/binding.h"
#include "platform/display/timeline.h"
#include "report/report_pages_adapter.h"
#include "report/report_upload_adapter.h"

namespace kh {

class ReportCardAdapter {
 public:
  ReportCardAdapter(Binder& binder, ReportPagesAdapter& pages, ReportUploadAdapter& upload)
      : binder_(binder), pages_(pages), upload_(upload) {}

  // The card's set-up on "karnameh", then each page's.
  void bindSetups(Timeline& timeline);
  void setUpCard();

 private:
  Binder& binder_;
  ReportPagesAdapter& pages_;
  ReportUploadAdapter& upload_;
};

}  // namespace kh
