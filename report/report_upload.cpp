/*
 * Posts the pupil's averages as a form and tracks each send under a number that keys two records:
 * its outcome, which stays, and its request, which is dropped once an answer arrives. A network
 * callback first closes its upload through finish and then updates the indicators, so listeners
 * hear Outcome before Indicators. The registered answer handlers go straight to the indicator
 * steps and leave outcomes and requests as they are.
 */
#include "report/report_upload.h"

namespace kh {

// The callbacks capture a bare `this`, so a request left running would call into a destroyed
// object.
ReportUpload::~ReportUpload() {
  for (auto& [id, request] : requests_)
    if (request) request->cancel();
}

std::string ReportUpload::averagesList() const {
  std::string list;
  // A lesson without an average still takes its place as 0, because the form carries no lesson
  // names: 4, none, 3 gives "4,0,3".
  for (const ReportLesson& lesson : uploadOrder()) {
    if (!list.empty()) list += ',';
    list += std::to_string(averages_.average(lesson).value_or(0));
  }
  return list;
}

std::string ReportUpload::userId() const { return store_.username().value_or("null"); }

void ReportUpload::send() {
  const std::string list = averagesList(), user = userId();
  log_.trace("kar1= " + list);
  log_.trace("id1= " + user);
  // kPath begins with a slash, so trailing ones are dropped from the address to avoid a doubled
  // slash.
  std::string base = settings_.report_server;
  while (!base.empty() && base.back() == '/') base.pop_back();

  // Each request is kept until its handler runs (they all arrive as later events), so it
  // can be cancelled if the card goes away first.
  const std::uint64_t id = outcomes_.size();
  // id was read just before this push, so it is the new entry's index; entries are never removed,
  // which keeps finish's unchecked indexing in range.
  outcomes_.push_back(UploadOutcome::UnderWay);
  PostCallbacks callbacks;
  callbacks.onComplete = [this, id](long, const std::string&) {
    finish(id, UploadOutcome::Sent);
    onSent();
  };
  callbacks.onFailure = [this, id](const PostFailure& failure) {
    finish(id, UploadOutcome::Failed);
    onFailure(failure);
  };
  requests_[id] =
      net_.postForm(base + kPath, {{"id1", user}, {"kar1", list}, {"grade1", kGrade}}, std::move(callbacks));
  raise(Change::Outcome);
}

void ReportUpload::finish(std::uint64_t upload, UploadOutcome outcome) {
  // Erased before the raise, so a listener that asks underWay() no longer counts this upload.
  requests_.erase(upload);
  outcomes_[upload] = outcome;
  raise(Change::Outcome);
}

UploadOutcome ReportUpload::outcome(std::size_t upload) const {
  return upload < outcomes_.size() ? outcomes_[upload] : UploadOutcome::None;
}

void ReportUpload::onFailure(const PostFailure& failure) {
  switch (failure.kind) {
    case PostFailure::Kind::Connection:
    case PostFailure::Kind::Security:
      return onConnectionFailed(failure.text);
    case PostFailure::Kind::Answer:
      return onErrorAnswer(failure.text);
    case PostFailure::Kind::Request:
      return onRequestFailed(failure.text);
  }
}

void ReportUpload::onSent() {
  indicators_ = {/*sent=*/true, /*failed=*/false};
  raise(Change::Indicators);
  log_.trace("karname sent to server");
}

void ReportUpload::showFailed() {
  indicators_.failed = true;
  raise(Change::Indicators);
}

void ReportUpload::onConnectionFailed(const std::string& event) {
  showFailed();
  log_.trace("Error to send file " + event);
}

void ReportUpload::onErrorAnswer(const std::string& type) {
  showFailed();
  log_.trace("onError: " + type);
}

void ReportUpload::onRequestFailed(const std::string& event) {
  showFailed();
  log_.trace("onAsyncError: " + event);
}

void ReportUpload::clearIndicators() {
  indicators_ = {};
  raise(Change::Indicators);
}

// A listener must not add another from inside its call: growing the vector would invalidate this
// loop's iterators.
void ReportUpload::raise(Change change) {
  for (const Listener& listener : listeners_) listener(change);
}

void ReportUpload::registerHandlers(HandlerRegistry& h) {
  h.add("sendscore_bt_Clicked", [this] { send(); });
  h.add("completed_kar", [this] { onSent(); });
  h.add("karioErrorHandler", [this] { onConnectionFailed(""); });
  h.add("karonError", [this] { onErrorAnswer(""); });
  h.add("karonAsyncError", [this] { onRequestFailed(""); });
}

}  // namespace kh
