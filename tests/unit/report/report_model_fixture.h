// Shared set-up of the report's domain tests: its models alone, with no screen document
// and no platform. The store on a fresh app storage with the shipped database, grades
// written through its own API, the averages, and the upload on an event loop (virtual
// clock) and network of its own, with the development server on loopback as the report
// server when a test starts one.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/debug_log.h"
#include "platform/base/settings.h"
#include "platform/loop/event_loop.h"
#include "platform/net/network.h"
#include "report/lesson_averages.h"
#include "report/report_upload.h"
#include "report_fixture.h"
#include "store/score_store.h"

namespace kh::test {

class ReportModelTest : public ReportServerTest {
 protected:
  ~ReportModelTest() override;
  // Makes the store (opened), the averages and the upload on a fresh app storage (each
  // call new ones); the report server as ReportServerTest::reportServerAddress gives it.
  void makeModels(const std::string& reportServer = {});
  // Writes graded attempts in order through the store.
  void grade(const std::vector<std::pair<std::string, std::string>>& attempts);
  // Re-reads the scores and computes every average, as the card's opening does.
  void compute();
  // Runs the loop until no transfer is in flight (bounded in real time).
  void settle();
  int logCount(const std::string& text) const { return static_cast<int>(log->count(text)); }
  std::string field(const std::string& name) const { return averages->field(name).value_or("<none>"); }

  VirtualClock clock;
  EventLoop loop{clock, 30};
  std::unique_ptr<DebugLog> log;
  Settings settings;
  std::unique_ptr<Network> net;
  std::unique_ptr<ScoreStore> store;
  std::unique_ptr<LessonAverages> averages;
  std::unique_ptr<ReportUpload> upload;

 private:
  void drop();
  int models_ = 0;
};

}  // namespace kh::test
