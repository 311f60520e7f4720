// Shared set-up of the report service's tests: kahkeshan-reports on loopback with its store in
// an SQLite file or in a real PostgreSQL server started for the test, a raw HTTP client that
// sends exactly the bytes given (so a test can stop before a body or send it slowly), and
// the listing commands of both programs.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/postgres_server.h"
#include "support/report_form.h"
#include "support/reports_service.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kh::test {

enum class StoreKind { Sqlite, Postgres };
std::string storeName(const ::testing::TestParamInfo<StoreKind>& info);

// A whole request of the app's form POST, with extra header lines ("Name: value\r\n").
std::string formRequest(const std::string& body, const std::string& extraHeaders = "");

// A connection to 127.0.0.1:port.
class RawClient {
 public:
  explicit RawClient(int port);
  ~RawClient();
  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes);
  // Everything the server sends until it closes the connection (bounded by timeout); empty
  // when nothing came.
  std::string readAll(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the server has closed the connection (bounded by timeout).
  bool closedByServer(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

// The status code of an HTTP answer ("HTTP/1.1 415 ..." -> 415), 0 when none.
int statusOf(const std::string& answer);
// Sends a whole request and returns the answer's status.
int exchange(int port, const std::string& request);

class ReportsTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override;
  // Starts a receiver on source() with these extra arguments.
  std::unique_ptr<ReportsService> startService(std::vector<std::string> extra = {});
  const std::string& source() const { return source_; }
  // The plain listing's lines, by kahkeshan-reports.
  std::vector<std::string> listed();

  TempDir tmp{"kh-reports"};
  std::unique_ptr<PostgresServer> postgres;

 private:
  std::string source_;
};

}  // namespace kh::test
