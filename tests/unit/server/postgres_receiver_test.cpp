// The receiver on PostgreSQL: a password in the store's address is never printed or
// logged, libpq's password file and environment work instead, and a database restart
// loses only the upload sent while it was down (that one is answered 500, never 200).
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "receiver_fixture.h"

namespace kh::test {
namespace {

using PostgresReceiver = ReceiverTest;

// A file that cannot be opened reads as empty. The test below also looks for text that must be in
// the log, so a missing log cannot pass as one without passwords.
std::string readWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(PostgresReceiver, APasswordIsNeverPrintedOrLogged) {
  serve();
  ASSERT_EQ(post(formBody("7712", marksList('2'))), 200);
  ASSERT_EQ(listed().size(), 1u);
  const std::string wrong = "wr0ng-Pa55word";
  std::string badAddress = postgres->address();
  // Swaps the real password inside the address, which therefore has to contain it; if find came
  // back empty-handed, replace would throw.
  badAddress.replace(badAddress.find(postgres->password()), postgres->password().size(), wrong);
  CommandResult refused = runServerCommand({"--list-reports", badAddress});
  EXPECT_EQ(refused.status, 1);
  // Asking for the database's own message proves that the attempt got as far as authentication,
  // and was not refused earlier for a badly formed address.
  EXPECT_NE(refused.err.find("password authentication failed"), std::string::npos) << refused.err;
  CommandResult notStarted =
      runServerCommand({"--root", tmp.path().string(), "--cert", std::string(KAHKESHAN_CERT_DIR) + "/server.pem",
                        "--key", std::string(KAHKESHAN_CERT_DIR) + "/server.key", "--reports", badAddress});
  EXPECT_EQ(notStarted.status, 1);
  server.reset();  // its log is complete
  const std::string log = readWhole(serverLog());
  EXPECT_NE(log.find("reports in " + postgres->address(false)), std::string::npos) << log;
  // Both passwords are looked for in all five texts: the right one from the running server and the
  // wrong one from the two refused runs.
  for (const std::string& text : {log, refused.out, refused.err, notStarted.out, notStarted.err}) {
    EXPECT_EQ(text.find(postgres->password()), std::string::npos) << text;
    EXPECT_EQ(text.find(wrong), std::string::npos) << text;
  }
}

TEST_P(PostgresReceiver, ThePasswordMayComeFromLibpqsFileOrEnvironment) {
  serve();
  ASSERT_EQ(post(formBody("7712", marksList('2'))), 200);
  const std::string plain = postgres->address(false);
  const auto passfile = postgres->file("pgpass");
  // libpq's line format is host:port:database:user:password. The file must also be closed to group
  // and others, or libpq ignores it, hence the mode set next.
  std::ofstream(passfile) << "127.0.0.1:" << postgres->port() << ":postgres:" << postgres->user() << ":"
                          << postgres->password() << "\n";
  ::chmod(passfile.c_str(), 0600);
  struct Way {
    const char* variable;
    std::string value;
  } ways[] = {{"PGPASSFILE", passfile.string()}, {"PGPASSWORD", postgres->password()}};
  // Each variable is set for one run of the program and removed straight after, so the second way
  // cannot succeed through the first.
  for (const Way& w : ways) {
    SCOPED_TRACE(w.variable);
    ::setenv(w.variable, w.value.c_str(), 1);
    CommandResult r = runServerCommand({"--list-reports", plain});
    ::unsetenv(w.variable);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\t7712\tzir04\t"), std::string::npos) << r.out;
  }
}

TEST_P(PostgresReceiver, ADatabaseRestartLosesOnlyTheUploadSentWhileItWasDown) {
  serve();
  ASSERT_EQ(post(formBody("before", marksList('4'))), 200);
  postgres->stop();
  // The receiver itself keeps running throughout. It must report the failed store as 500, then
  // reach the restarted database without being started again.
  EXPECT_EQ(post(formBody("during", marksList('4'))), 500);
  ASSERT_TRUE(postgres->start());
  EXPECT_EQ(post(formBody("after", marksList('4'))), 200);
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\tbefore\t"), std::string::npos);
  EXPECT_NE(lines[1].find("\tafter\t"), std::string::npos);
}

// With PostgreSQL as the one kind, SetUp fills the postgres pointer that these tests use without
// checking it.
INSTANTIATE_TEST_SUITE_P(Store, PostgresReceiver, ::testing::Values(StoreKind::Postgres), storeName);

}  // namespace
}  // namespace kh::test
