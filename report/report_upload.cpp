#include "report/report_upload.h"

namespace kh {

ReportUpload::~ReportUpload() {
  for (auto& [id, request] : requests_)
    if (request) request->cancel();
}

std::string ReportUpload::kar1() const {
  std::string list;
  for (const ReportLesson& lesson : uploadOrder()) {
    if (!list.empty()) list += ',';
    list += std::to_string(averages_.average(lesson).value_or(0));
  }
  return list;
}

std::string ReportUpload::id1() const { return store_.username().value_or("null"); }

void ReportUpload::sendscore_bt_Clicked() {
  const std::string list = kar1(), user = id1();
  p_.log.trace("kar1= " + list);
  p_.log.trace("id1= " + user);
  std::string base = p_.settings.report_server;
  while (!base.empty() && base.back() == '/') base.pop_back();

  // Each request is kept until its handler runs (they all arrive as later events), so it
  // can be cancelled if the card goes away first.
  const std::uint64_t id = nextRequest_++;
  PostCallbacks callbacks;
  callbacks.onComplete = [this, id](long, const std::string&) {
    requests_.erase(id);
    completed_kar();
  };
  callbacks.onFailure = [this, id](const PostFailure& failure) {
    requests_.erase(id);
    onFailure(failure);
  };
  requests_[id] =
      p_.net.postForm(base + kPath, {{"id1", user}, {"kar1", list}, {"grade1", kGrade}}, std::move(callbacks));
}

void ReportUpload::onFailure(const PostFailure& failure) {
  switch (failure.kind) {
    case PostFailure::Kind::Connection:
    case PostFailure::Kind::Security:
      return karioErrorHandler(failure.text);
    case PostFailure::Kind::Answer:
      return karonError(failure.text);
    case PostFailure::Kind::Request:
      return karonAsyncError(failure.text);
  }
}

void ReportUpload::completed_kar() {
  show("sendcomp", true);
  show("errorsend", false);
  p_.log.trace("karname sent to server");
}

void ReportUpload::karioErrorHandler(const std::string& event) {
  show("errorsend", true);
  p_.log.trace("Error to send file " + event);
}

void ReportUpload::karonError(const std::string& type) {
  show("errorsend", true);
  p_.log.trace("onError: " + type);
}

void ReportUpload::karonAsyncError(const std::string& event) {
  show("errorsend", true);
  p_.log.trace("onAsyncError: " + event);
}

void ReportUpload::show(const char* indicator, bool visible) {
  // The pupil may have left the card before the answer came; its next entry hides both.
  if (Control* c = p_.stage.root().find(indicator)) c->visible = visible;
}

void ReportUpload::registerHandlers(HandlerRegistry& h) {
  h.add("sendscore_bt_Clicked", [this] { sendscore_bt_Clicked(); });
  h.add("completed_kar", [this] { completed_kar(); });
  h.add("karioErrorHandler", [this] { karioErrorHandler(""); });
  h.add("karonError", [this] { karonError(""); });
  h.add("karonAsyncError", [this] { karonAsyncError(""); });
}

}  // namespace kh
