// The report card's upload: every press of `sendscore_bt` posts the 86 averages (`kar1`),
// the stored user identifier (`id1`) and the grade (`grade1`) as a URL-encoded form to the
// report server over HTTPS, with the peer verified. A new press sends a new request even
// while one is under way. Only a 2xx answer whose body came whole is a success (`sendcomp`
// shown, `errorsend` hidden); anything else shows `errorsend` and leaves `sendcomp` as it
// was. Nothing is retried or stored.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "report/lesson_averages.h"
#include "store/score_store.h"

namespace kh {

class ReportUpload {
 public:
  static constexpr const char* kPath = "/sendkarnameh.php";
  static constexpr const char* kGrade = "zir04";

  ReportUpload(Platform& platform, const LessonAverages& averages, const ScoreStore& store)
      : p_(platform), averages_(averages), store_(store) {}
  // Requests still under way are cancelled: no handler runs after this.
  ~ReportUpload();
  ReportUpload(const ReportUpload&) = delete;
  ReportUpload& operator=(const ReportUpload&) = delete;

  // The 86 averages as decimal whole numbers joined by "," in the upload's order.
  std::string kar1() const;
  // The stored user identifier, or "null" when none is stored.
  std::string id1() const;

  void sendscore_bt_Clicked();
  // The request completed: a 2xx whose body came whole.
  void completed_kar();
  // The connection failed (refused, reset, timed out, cut short) or TLS refused the peer.
  void karioErrorHandler(const std::string& event);
  // The server answered with an error status or a redirect.
  void karonError(const std::string& type);
  // The request could not be made at all (a bad address, a transfer that did not start).
  void karonAsyncError(const std::string& event);

  std::size_t underWay() const { return requests_.size(); }
  void registerHandlers(HandlerRegistry& handlers);

 private:
  void onFailure(const PostFailure& failure);
  // Shows or hides an indicator of the report card, when the card is on the display.
  void show(const char* indicator, bool visible);

  Platform& p_;
  const LessonAverages& averages_;
  const ScoreStore& store_;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> requests_;
  std::uint64_t nextRequest_ = 0;
};

}  // namespace kh
