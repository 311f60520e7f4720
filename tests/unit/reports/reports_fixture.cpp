/*
 * Sets up what the report tests run on and carries raw requests to it. SetUp turns the test
 * parameter into a store address, startService runs the receiver on that address, and listed reads
 * the same store back through a separate run of the program. Requests travel over a bare socket,
 * so a malformed one reaches the server unaltered; exchange connects, sends, reads and parses the
 * status in one call. SetUp has to come before startService and listed, since both use the address
 * it sets.
 */
#include "reports_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/run_command.h"

namespace kh::test {

namespace fs = std::filesystem;

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

std::string formRequest(const std::string& body, const std::string& extraHeaders) {
  return "POST /sendkarnameh.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

RawClient::RawClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect leaves fd_ at -1, which makes send return false and ends both read loops at
  // once instead of polling a dead socket.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawClient::~RawClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawClient::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // The kernel may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error return; without it SIGPIPE could end the whole test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return fd_ >= 0;
}

std::string RawClient::readAll(std::chrono::milliseconds timeout) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    // Waiting at most 50 ms a turn lets the loop look at the deadline again even when the server
    // stays silent.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool RawClient::closedByServer(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
  }
  return false;
}

int statusOf(const std::string& answer) {
  // "HTTP/1.1 415" is 12 characters long and its code starts at offset 9, so a shorter answer has
  // no complete code to parse.
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}

int exchange(int port, const std::string& request) {
  RawClient c(port);
  if (!c.send(request)) return 0;
  return statusOf(c.readAll());
}

void ReportsTest::SetUp() {
  if (GetParam() == StoreKind::Postgres) {
    postgres = std::make_unique<PostgresServer>();
    ASSERT_TRUE(postgres->started()) << postgres->error();
    source_ = postgres->address();
  } else {
    source_ = (tmp / "reports.sqlite").string();
  }
}

std::unique_ptr<ReportsService> ReportsTest::startService(std::vector<std::string> extra) {
  std::vector<std::string> args = {"--store", source_, "--port", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  auto service = std::make_unique<ReportsService>(args, tmp / "reports.log");
  EXPECT_TRUE(service->started()) << service->error();
  return service;
}

std::vector<std::string> ReportsTest::listed() {
  CommandResult r = runProgram({reportsBinary(), "--list-reports", source_});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(r.out.substr(at, end - at));
  return lines;
}

}  // namespace kh::test
