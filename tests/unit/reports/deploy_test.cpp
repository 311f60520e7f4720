// The service as deployed: settings from the environment file's variables, the PostgreSQL
// password from a file and never in a message, and the systemd unit as systemd reads it.
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "reports_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each variable of deploy/kahkeshan-reports.env is taken (a bad value refuses to start), and
// the command line wins over it.
TEST(ReportsDeploy, SettingsComeFromTheEnvironmentFileAndTheCommandLineWins) {
  TempDir tmp("kh-reports-env");
  const std::string store = (tmp / "env.sqlite").string();
  {
    ReportsService service({"--port", "0"}, tmp / "a.log",
                           {"KAHKESHAN_REPORTS_STORE=" + store, "KAHKESHAN_REPORTS_PORT=1", "KAHKESHAN_REPORTS_POOL=2",
                            "KAHKESHAN_REPORTS_MAX_CONNECTIONS=3", "KAHKESHAN_REPORTS_REQUEST_TIMEOUT_MS=2000"});
    ASSERT_TRUE(service.started()) << service.error() << readFile(tmp / "a.log");
    EXPECT_NE(service.port(), 1);
    ASSERT_EQ(exchange(service.port(), formRequest(formBody("env", marksList()))), 200);
  }
  EXPECT_EQ(runProgram({reportsBinary(), "--list-reports", store}).out.find("\tenv\t") != std::string::npos, true);
  for (const char* bad :
       {"KAHKESHAN_REPORTS_POOL=0", "KAHKESHAN_REPORTS_PORT=x", "KAHKESHAN_REPORTS_REQUEST_TIMEOUT_MS=5"}) {
    SCOPED_TRACE(bad);
    ReportsService service({"--store", store, "--port", "0"}, tmp / "bad.log", {bad});
    EXPECT_FALSE(service.started());
  }
  EXPECT_NE(readFile(tmp / "bad.log").find("KAHKESHAN_REPORTS_POOL: bad --pool: 0"), std::string::npos);
}

// The example environment file, as systemd would pass it (its store moved to a file here),
// starts a receiver.
TEST(ReportsDeploy, TheExampleEnvironmentFileStartsAReceiver) {
  TempDir tmp("kh-reports-example");
  std::vector<std::string> env;
  std::istringstream lines(readFile(fs::path(KAHKESHAN_SOURCE_DIR) / "deploy" / "kahkeshan-reports.env"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#')
      env.push_back(line.rfind("KAHKESHAN_REPORTS_STORE=", 0) == 0
                        ? "KAHKESHAN_REPORTS_STORE=" + (tmp / "r.sqlite").string()
                        : line);
  EXPECT_EQ(env.size(), 4u);
  ReportsService service({"--port", "0"}, tmp / "example.log", env);
  ASSERT_TRUE(service.started()) << readFile(tmp / "example.log");
  EXPECT_EQ(exchange(service.port(), formRequest(formBody("example", marksList()))), 200);
}

// The password reaches libpq from a file (as systemd's credential), and no message of the
// service shows it, whether it is right or wrong.
TEST(ReportsDeploy, ThePasswordComesFromAFileAndIsNeverLogged) {
  PostgresServer postgres;
  ASSERT_TRUE(postgres.started()) << postgres.error();
  TempDir tmp("kh-reports-pw");
  std::ofstream(tmp / "pgpassword") << postgres.password() << "\n";
  std::ofstream(tmp / "wrong") << "Wr0ng-Pa55\n";
  fs::create_directories(tmp / "credentials");
  fs::copy_file(tmp / "pgpassword", tmp / "credentials" / "pgpassword");
  const std::string address = postgres.address(/*withPassword=*/false);
  {
    ReportsService service({"--store", address, "--port", "0", "--password-file", (tmp / "pgpassword").string()},
                           tmp / "ok.log", {"PGPASSFILE=/nonexistent"});
    ASSERT_TRUE(service.started()) << readFile(tmp / "ok.log");
    EXPECT_EQ(exchange(service.port(), formRequest(formBody("pw", marksList()))), 200);
  }
  {
    ReportsService service({"--store", address, "--port", "0"}, tmp / "credential.log",
                           {"PGPASSFILE=/nonexistent", "CREDENTIALS_DIRECTORY=" + (tmp / "credentials").string()});
    EXPECT_TRUE(service.started()) << readFile(tmp / "credential.log");
  }
  ReportsService wrong({"--store", address, "--port", "0", "--password-file", (tmp / "wrong").string()},
                       tmp / "wrong.log", {"PGPASSFILE=/nonexistent"});
  EXPECT_FALSE(wrong.started());
  ReportsService inAddress({"--store", postgres.address(), "--port", "0", "--pool", "1"}, tmp / "address.log");
  ASSERT_TRUE(inAddress.started());
  inAddress.stop();
  const std::string logs = readFile(tmp / "ok.log") + readFile(tmp / "credential.log") + readFile(tmp / "wrong.log") +
                           readFile(tmp / "address.log");
  EXPECT_NE(readFile(tmp / "wrong.log").find("cannot reach postgresql://kahkeshan@127.0.0.1:"), std::string::npos)
      << readFile(tmp / "wrong.log");
  EXPECT_EQ(logs.find(postgres.password()), std::string::npos) << logs;
  EXPECT_EQ(logs.find("Wr0ng-Pa55"), std::string::npos) << logs;
}

// systemd reads the unit without a complaint (its binary moved to the build's), and it runs
// the receiver sandboxed as an unprivileged user.
TEST(ReportsDeploy, TheSystemdUnitIsSoundAndSandboxed) {
  const fs::path unit = fs::path(KAHKESHAN_SOURCE_DIR) / "deploy" / "kahkeshan-reports@.service";
  const std::string text = readFile(unit);
  for (const char* line : {"User=kahkeshan-reports", "ProtectSystem=strict", "NoNewPrivileges=yes", "ProtectHome=yes",
                           "PrivateTmp=yes", "CapabilityBoundingSet=\n", "EnvironmentFile=/etc/kahkeshan/reports.env",
                           "LoadCredential=pgpassword:", "IPAddressAllow=localhost"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  if (!fs::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  TempDir tmp("kh-reports-unit");
  std::string copy = std::regex_replace(text, std::regex("/usr/bin/kahkeshan-reports"), reportsBinary());
  std::ofstream(tmp / "kahkeshan-reports@8444.service") << copy;
  const CommandResult r =
      runProgram({"/usr/bin/systemd-analyze", "verify", (tmp / "kahkeshan-reports@8444.service").string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "") << r.err;
}

}  // namespace
}  // namespace kh::test
