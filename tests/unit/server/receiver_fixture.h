// Shared set-up of the report receiver's tests: the development server on loopback with its
// reports in an SQLite file or in a real PostgreSQL server started for the test, a raw form
// POST, and the server's own listing command.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/dev_server.h"
#include "support/postgres_server.h"
#include "support/report_form.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kh::test {

enum class StoreKind { Sqlite, Postgres };

// Runs kahkeshan-server with these arguments (environment: the test's own).
CommandResult runServerCommand(const std::vector<std::string>& args);

class ReceiverTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override;

  // Starts the server with its reports in source() (its stderr in serverLog()).
  void serve();
  // The store: the SQLite file or the PostgreSQL address (with its password).
  const std::string& source() const { return source_; }
  std::filesystem::path serverLog() const { return tmp / "server.log"; }
  // POSTs a raw body to the report endpoint (path and query given); the answer's status,
  // 0 when none came.
  long post(const std::string& body, const std::string& contentType = "application/x-www-form-urlencoded",
            const std::string& pathAndQuery = "/sendkarnameh.php");
  // The plain listing's lines.
  std::vector<std::string> listed();

  TempDir tmp{"kh-receiver"};
  std::unique_ptr<PostgresServer> postgres;
  std::unique_ptr<DevServer> server;

 private:
  std::string source_;
};

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info);

}  // namespace kh::test
