// The report card's upload: every send posts the 86 averages (`kar1`), the stored user
// identifier (`id1`) and the grade (`grade1`) as a URL-encoded form to the report server
// over HTTPS, with the peer verified. A new send starts a new request even while one is
// under way. Only a 2xx answer whose body came whole is a success; anything else is a
// failure. Nothing is retried or stored.
//
// Each upload has its outcome (under way, then sent or failed). What the card shows of
// them are its two indicators: `sent` after a success, which a later failure leaves as it
// is, and `failed` after a failure, which a later success puts out. The card's entry puts
// both out; an answer that comes later, also one of an upload sent on an earlier visit,
// lights its indicator on the card as it stands then. Every change is raised to the
// listeners; the upload's adapter draws the indicators.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/debug_log.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/net/network.h"
#include "report/lesson_averages.h"
#include "store/score_store.h"

namespace kh {

enum class UploadOutcome { None, UnderWay, Sent, Failed };

class ReportUpload {
 public:
  static constexpr const char* kPath = "/sendkarnameh.php";
  static constexpr const char* kGrade = "zir04";

  struct Indicators {
    bool sent = false;    // the card's sendcomp
    bool failed = false;  // the card's errorsend
  };
  enum class Change { Outcome, Indicators };
  using Listener = std::function<void(Change)>;

  // The report server's address comes from settings.report_server.
  ReportUpload(Network& net, DebugLog& log, const Settings& settings, const LessonAverages& averages,
               const ScoreStore& store)
      : net_(net), log_(log), settings_(settings), averages_(averages), store_(store) {}
  // Requests still under way are cancelled: no handler runs after this.
  ~ReportUpload();
  ReportUpload(const ReportUpload&) = delete;
  ReportUpload& operator=(const ReportUpload&) = delete;

  // contract name: kar1
  // The 86 averages as decimal whole numbers joined by "," in the upload's order.
  std::string averagesList() const;
  // contract name: id1
  // The stored user identifier, or "null" when none is stored.
  std::string userId() const;

  // contract name: sendscore_bt_Clicked
  void send();
  // contract name: completed_kar
  // The request completed: a 2xx whose body came whole.
  void onSent();
  // contract name: karioErrorHandler
  // The connection failed (refused, reset, timed out, cut short) or TLS refused the peer.
  void onConnectionFailed(const std::string& event);
  // contract name: karonError
  // The server answered with an error status or a redirect.
  void onErrorAnswer(const std::string& type);
  // contract name: karonAsyncError
  // The request could not be made at all (a bad address, a transfer that did not start).
  void onRequestFailed(const std::string& event);

  // How many uploads were sent, and the outcome of each, the first one 0 (None for a
  // number never sent).
  std::size_t uploads() const { return outcomes_.size(); }
  UploadOutcome outcome(std::size_t upload) const;
  std::size_t underWay() const { return requests_.size(); }

  const Indicators& indicators() const { return indicators_; }
  // The card's entry: both indicators go out.
  void clearIndicators();

  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void registerHandlers(HandlerRegistry& handlers);

 private:
  void finish(std::uint64_t upload, UploadOutcome outcome);
  void onFailure(const PostFailure& failure);
  void showFailed();
  void raise(Change change);

  Network& net_;
  DebugLog& log_;
  const Settings& settings_;
  const LessonAverages& averages_;
  const ScoreStore& store_;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> requests_;
  std::vector<UploadOutcome> outcomes_;
  Indicators indicators_;
  std::vector<Listener> listeners_;
};

}  // namespace kh
