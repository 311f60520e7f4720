// The upload endpoint of kahkeshan-reports: accepts connections on a listening socket, each
// on a thread of its own while fewer than maxConnections are open (one more is answered 503
// at once), reads one bounded request (http_request.h), checks the form and stores it, and
// closes the connection after the answer. Nothing is kept between requests, so several
// receivers may share one store behind nginx.
#pragma once
#include <atomic>
#include <cstddef>

#include "tools/reports/http_request.h"
#include "tools/reports/store/report_store.h"

namespace kh::reports {

class Receiver {
 public:
  Receiver(ReportStore& store, HttpLimits limits, std::size_t maxConnections)
      : store_(store), limits_(limits), maxConnections_(maxConnections) {}

  // Accepts on listenFd until stop(); returns once no connection is open any more (true),
  // or after graceMs of waiting for them (false: some are still being read).
  bool run(int listenFd, long graceMs);
  void stop() { stopping_ = true; }

 private:
  void serve(int fd);

  ReportStore& store_;
  HttpLimits limits_;
  std::size_t maxConnections_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> open_{0};
};

}  // namespace kh::reports
