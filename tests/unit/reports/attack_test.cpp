// What a hostile client can still do to kahkeshan-reports, directly and through nginx with
// the deployment's configuration: nothing compressed is inflated, no body or header block is
// read past its bound, slow senders neither starve the others nor hold a connection past the
// request's deadline, and every connection ends after its answer.
#include <thread>

#include "reports_fixture.h"

namespace kh::test {
namespace {

using namespace std::chrono_literals;

class ReportsAttack : public ::testing::Test {
 protected:
  std::unique_ptr<ReportsService> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--store", (tmp / "reports.sqlite").string(), "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto s = std::make_unique<ReportsService>(args, tmp / "reports.log");
    EXPECT_TRUE(s->started()) << s->error();
    return s;
  }
  std::size_t storedCount() {
    const CommandResult r = runProgram({reportsBinary(), "--list-reports", (tmp / "reports.sqlite").string()});
    return static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
  }
  TempDir tmp{"kh-reports-attack"};
};

const std::string kHead =
    "POST /sendkarnameh.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";

// Each answer comes while the client has sent only the headers (or a first chunk) of a body
// announced far larger: the service answered without reading, let alone inflating, it.
TEST_F(ReportsAttack, RefusesBeforeReadingWhatItWouldNotTake) {
  auto service = start();
  ASSERT_TRUE(service->started());
  struct Case {
    const char* name;
    std::string sent;
    int status;
  } cases[] = {
      {"a brotli body of 1 GiB", kHead + "Content-Encoding: br\r\nContent-Length: 1073741824\r\n\r\n", 415},
      {"a gzip body, chunked", kHead + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n", 415},
      {"a Content-Length of 256 MiB", kHead + "Content-Length: 268435456\r\n\r\n", 413},
      {"a first chunk of 256 MiB", kHead + "Transfer-Encoding: chunked\r\n\r\n10000000\r\nabc", 413},
      {"chunks passing 4 KiB",
       kHead + "Transfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(2048, 'a') + "\r\n800\r\n" +
           std::string(2048, 'a') + "\r\n1\r\n",
       413},
      {"headers without end", kHead + std::string(64 * 1024, 'h'), 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(service->port());
    ASSERT_TRUE(client.send(c.sent));
    EXPECT_EQ(statusOf(client.readAll(5s)), c.status);
  }
  EXPECT_EQ(storedCount(), 0u);
}

// Clients that send a byte now and then hold a connection each, never a shared worker: an
// upload made while they hang on is answered, and each of them is cut at the request's
// deadline with 408.
TEST_F(ReportsAttack, SlowSendersNeitherStarveOthersNorOutstayTheDeadline) {
  auto service = start({"--request-timeout", "3000"});
  ASSERT_TRUE(service->started());
  constexpr int kSlow = 48;
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawClient>(service->port()));
    ASSERT_TRUE(slow.back()->send("P"));
  }
  const auto sentAt = std::chrono::steady_clock::now();
  EXPECT_EQ(exchange(service->port(), formRequest(formBody("7712", marksList('1')))), 200);
  // The upload was answered while every slow sender still held its connection.
  EXPECT_LT(std::chrono::steady_clock::now() - sentAt, 3000ms);
  for (auto& c : slow) c->send("O");
  for (auto& c : slow) {
    const std::string answer = c->readAll(6s);
    EXPECT_EQ(statusOf(answer), 408);
  }
  EXPECT_EQ(storedCount(), 1u);
}

// One request a connection: the answer says so and the connection ends at once.
TEST_F(ReportsAttack, EveryConnectionEndsAfterItsAnswer) {
  auto service = start();
  ASSERT_TRUE(service->started());
  RawClient client(service->port());
  ASSERT_TRUE(client.send(formRequest(formBody("1", marksList())) + formRequest(formBody("2", marksList()))));
  const std::string answer = client.readAll(5s);
  EXPECT_EQ(statusOf(answer), 200);
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "a second request on the connection is not read";
  EXPECT_EQ(storedCount(), 1u);
}

// Past --max-connections a new connection gets 503 at once; those open are served.
TEST_F(ReportsAttack, MoreConnectionsThanAllowedAreRefusedAtOnce) {
  auto service = start({"--max-connections", "4", "--request-timeout", "5000"});
  ASSERT_TRUE(service->started());
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawClient>(service->port()));
    ASSERT_TRUE(held.back()->send("P"));
  }
  std::this_thread::sleep_for(200ms);  // the four are accepted
  EXPECT_EQ(exchange(service->port(), formRequest(formBody("1", marksList()))), 503);
  held[0]->send("OST /sendkarnameh.php HTTP/1.1\r\n\r\n");
  EXPECT_EQ(statusOf(held[0]->readAll(5s)), 411);
  held.clear();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(exchange(service->port(), formRequest(formBody("1", marksList()))), 200);
}

}  // namespace
}  // namespace kh::test
