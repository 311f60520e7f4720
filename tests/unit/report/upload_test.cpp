// The upload against the real development server. On the upload alone: the form as the
// receiver stores it, its log lines, each upload's outcome, and each way of failing mapped
// to its handler, which lights only the failure indicator. On the card: presses never
// blocked, the indicators sendcomp and errorsend as the card shows them, and answers that
// come after the card was left.
#include "catalogue/report_table.h"
#include "report_fixture.h"
#include "report_model_fixture.h"
#include "store/score_store.h"
#include "store/sqlite_db.h"

namespace kh::test {
namespace {

std::string encodedMarks(const std::string& kar1) {
  std::string out;
  for (char c : kar1) out += c == ',' ? std::string("%2C") : std::string(1, c);
  return out;
}

TEST_F(ReportModelTest, SendsTheAveragesInTheUploadsOrder) {
  serve();
  makeModels();
  // k_ej_f1 = 4 (first), k_d_f12 = 4 and k_d_f11 = 1 (lesson 12 before 11), k_r_f7 = 3 (last).
  std::vector<std::pair<std::string, std::string>> attempts = {
      {"ej_f1_i1", "4"}, {"d_f12_i1", "4"}, {"d_f12_i2", "4"}, {"d_f11_i1", "2"}, {"d_f11_i2", "1"}};
  for (int i = 1; i <= 9; ++i) attempts.emplace_back("r_f7_i" + std::to_string(i), "3");
  grade(attempts);
  compute();
  upload->send();
  settle();
  std::string kar1(86 * 2 - 1, ',');
  for (std::size_t i = 0; i < 86; ++i) kar1[2 * i] = '0';
  kar1[0] = '4';
  kar1[2 * (22 + 15 + 8)] = '4';  // dikte's ninth: lesson 12
  kar1[2 * (22 + 15 + 9)] = '1';  // dikte's tenth: lesson 11
  kar1[2 * 85] = '3';
  EXPECT_EQ(upload->averagesList(), kar1);
  EXPECT_EQ(storedReports(), std::vector<std::string>{"id1=null&kar1=" + encodedMarks(kar1) + "&grade1=zir04"})
      << "no user stored: id1 is \"null\"";
  EXPECT_EQ(logCount("kar1= " + kar1), 1);
  EXPECT_EQ(logCount("id1= null"), 1);
  EXPECT_TRUE(upload->indicators().sent);
  EXPECT_FALSE(upload->indicators().failed);
  EXPECT_EQ(logCount("karname sent to server"), 1);
}

// Each upload has its outcome; the indicators show a success until the card's next entry,
// and a failure until the next success.
TEST_F(ReportModelTest, EachUploadHasItsOutcomeAndTheIndicatorsFollowThem) {
  // The server holds each upload a while, so two are under way together however slowly
  // the test runs.
  serve({"--fault", "/sendkarnameh.php=delay:1000"});
  makeModels();
  std::vector<ReportUpload::Change> changes;
  upload->addListener([&](ReportUpload::Change c) { changes.push_back(c); });
  EXPECT_EQ(upload->outcome(0), UploadOutcome::None);
  net->setOnline(false);
  upload->send();
  EXPECT_EQ(upload->outcome(0), UploadOutcome::UnderWay);
  EXPECT_EQ(changes, std::vector<ReportUpload::Change>{ReportUpload::Change::Outcome});
  settle();
  EXPECT_EQ(upload->outcome(0), UploadOutcome::Failed);
  EXPECT_FALSE(upload->indicators().sent);
  EXPECT_TRUE(upload->indicators().failed);
  net->setOnline(true);
  upload->send();
  upload->send();
  EXPECT_EQ(upload->underWay(), 2u);
  settle();
  EXPECT_EQ(upload->uploads(), 3u);
  EXPECT_EQ(upload->outcome(1), UploadOutcome::Sent);
  EXPECT_EQ(upload->outcome(2), UploadOutcome::Sent);
  EXPECT_EQ(upload->outcome(3), UploadOutcome::None);
  EXPECT_TRUE(upload->indicators().sent);
  EXPECT_FALSE(upload->indicators().failed) << "a success puts the failure out";
  net->setOnline(false);
  upload->send();
  settle();
  EXPECT_EQ(upload->outcome(3), UploadOutcome::Failed);
  EXPECT_TRUE(upload->indicators().sent) << "a failure leaves the success shown";
  EXPECT_TRUE(upload->indicators().failed);
  changes.clear();
  upload->clearIndicators();
  EXPECT_FALSE(upload->indicators().sent);
  EXPECT_FALSE(upload->indicators().failed);
  EXPECT_EQ(changes, std::vector<ReportUpload::Change>{ReportUpload::Change::Indicators});
  EXPECT_EQ(storedReports().size(), 2u);
}

TEST_F(ReportTest, EveryPressSendsAndAFailureAfterASuccessLeavesBothShown) {
  // The server holds every upload a while, so both are still under way at the second press
  // however slowly the test runs (a prompt answer could be taken in the second press's loop
  // step). Whichever request arrives first is held as well as the other.
  serve({"--fault", "/sendkarnameh.php=delay:1000"});
  makeApp();
  store->initdb();
  openCard();
  EXPECT_FALSE(shown("sendcomp"));
  EXPECT_FALSE(shown("errorsend"));
  tap("sendscore_bt");
  tap("sendscore_bt");
  EXPECT_EQ(card->upload().underWay(), 2u) << "a press while one is under way sends again";
  settle();
  EXPECT_EQ(storedReports().size(), 2u);
  EXPECT_EQ(logCount("karname sent to server"), 2);
  platform->net.setOnline(false);
  tap("sendscore_bt");
  settle();
  EXPECT_TRUE(shown("sendcomp")) << "a failure leaves sendcomp as it was";
  EXPECT_TRUE(shown("errorsend"));
  EXPECT_EQ(logCount("Error to send file network is offline"), 1);
  // Back on the card from a page: both hidden again.
  enter("k_olum");
  enter("karnameh");
  EXPECT_FALSE(shown("sendcomp"));
  EXPECT_FALSE(shown("errorsend"));
  EXPECT_EQ(storedReports().size(), 2u);
}

TEST_F(ReportModelTest, EachFailureGoesToItsHandler) {
  struct Case {
    const char* name;
    std::vector<std::string> serverArgs;  // none: no server at all
    std::string reportServer;             // overrides the server's address
    const char* line;
  } cases[] = {
      {"error status", {"--fault", "/sendkarnameh.php=status:500"}, "", "onError: HTTP 500"},
      {"redirect", {"--fault", "/sendkarnameh.php=status:302"}, "", "onError: HTTP 302"},
      {"refused", {}, "https://127.0.0.1:9", "Error to send file connection refused"},
      {"reset", {"--fault", "/sendkarnameh.php=drop:4"}, "", "Error to send file connection lost"},
      {"cut", {"--fault", "/sendkarnameh.php=cut:4"}, "", "Error to send file transfer cut short"},
      {"unverified peer",
       {"--cert", std::string(KAHKESHAN_CERT_DIR) + "/other-server.pem", "--key",
        std::string(KAHKESHAN_CERT_DIR) + "/other-server.key"},
       "",
       "Error to send file TLS peer verification failed"},
      {"no usable address", {}, "http://127.0.0.1:9", "onAsyncError: only https addresses are taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    if (!c.serverArgs.empty()) serve(c.serverArgs);
    makeModels(c.reportServer);
    upload->send();
    settle();
    EXPECT_EQ(upload->outcome(0), UploadOutcome::Failed);
    EXPECT_TRUE(upload->indicators().failed);
    EXPECT_FALSE(upload->indicators().sent);
    EXPECT_EQ(logCount(c.line), 1);
    EXPECT_EQ(logCount("karname sent to server"), 0);
  }
}

TEST_F(ReportModelTest, TheStoredUserIsSentAsId1) {
  serve();
  makeModels();
  sql::Database db;
  ASSERT_TRUE(db.open(store->workingCopy(), sql::Database::Mode::ReadWrite));
  ASSERT_TRUE(db.exec("INSERT INTO USERS(id, banner) VALUES('7712', NULL)"));
  store->initdb();
  compute();
  upload->send();
  settle();
  ASSERT_EQ(storedReports().size(), 1u);
  EXPECT_EQ(storedReports()[0].rfind("id1=7712&kar1=", 0), 0u) << storedReports()[0];
  EXPECT_EQ(logCount("id1= 7712"), 1);
}

TEST_F(ReportTest, AnAnswerAfterTheCardWasLeftChangesNothing) {
  serve({"--fault", "/sendkarnameh.php=delay:300"});
  makeApp();
  openCard();
  tap("sendscore_bt");
  enter("k_qoran");
  settle();
  EXPECT_EQ(logCount("karname sent to server"), 1);
  enter("karnameh");
  EXPECT_FALSE(shown("sendcomp"));
  // The card going away takes its requests with it: no handler runs after that.
  tap("sendscore_bt");
  card.reset();
  settle();
  EXPECT_EQ(logCount("karname sent to server"), 1);
}

}  // namespace
}  // namespace kh::test
