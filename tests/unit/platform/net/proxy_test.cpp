// The environment's proxy carries requests to other hosts (a school's proxy), no_proxy is
// honoured, and loopback is always reached directly whatever the environment says.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "network_fixture.h"

namespace kh::test {
namespace {

// A proxy on loopback that records the first line of every request it gets and refuses
// them all. It stops by itself when destroyed; every wait in it is bounded.
class RecordingProxy {
 public:
  RecordingProxy() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RecordingProxy() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string head;
      char buf[512];
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(head.substr(0, head.find("\r\n")));
      }
      const char reply[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ssize_t ignored = ::write(c, reply, sizeof reply - 1);
      (void)ignored;
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ProxyFromTheEnvironment : public NetworkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProxyFromTheEnvironment, CarriesOtherHostsButNeverLoopback) {
  ScopedEnv clear[] = {{"https_proxy", nullptr}, {"HTTPS_PROXY", nullptr}, {"all_proxy", nullptr},
                       {"ALL_PROXY", nullptr},   {"no_proxy", nullptr},    {"NO_PROXY", nullptr}};
  writeFile(root() / "a.txt", "hello");
  serve();
  RecordingProxy proxy;
  ScopedEnv set(GetParam(), proxy.url().c_str());
  const std::string otherHost = "127.0.0.2:" + std::to_string(closedPort());

  auto fetch = [&](const std::string& url, const std::string& name) {
    Outcome o;
    net.get(url, out(name).string(), o.stream());
    settle();
    return o;
  };

  // Loopback goes straight to the server, by any of its names.
  Outcome direct = fetch(server->url("/a.txt"), "direct.txt");
  EXPECT_EQ(direct.completions, 1) << direct.error;
  fetch("https://localhost:" + std::to_string(server->port()) + "/a.txt", "localhost.txt");
  fetch("https://[::1]:" + std::to_string(closedPort()) + "/a.txt", "ipv6.txt");
  EXPECT_TRUE(proxy.requests().empty()) << proxy.requests().front();

  // Another host is asked for through the proxy (which refuses it here).
  Outcome proxied = fetch("https://" + otherHost + "/a.txt", "proxied.txt");
  EXPECT_EQ(proxied.failures, 1);
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0], "CONNECT " + otherHost + " HTTP/1.1");

  {
    // no_proxy names that host: it is reached directly (nothing listens there).
    ScopedEnv noProxy("no_proxy", "127.0.0.2");
    Outcome bypassed = fetch("https://" + otherHost + "/a.txt", "bypassed.txt");
    EXPECT_NE(bypassed.error.find("connection refused"), std::string::npos) << bypassed.error;
    EXPECT_EQ(proxy.requests().size(), 1u);
  }
  {
    // A no_proxy list that names other hosts only still leaves loopback direct.
    ScopedEnv noProxy("NO_PROXY", "example.invalid, other.invalid");
    Outcome still = fetch(server->url("/a.txt"), "still.txt");
    EXPECT_EQ(still.completions, 1) << still.error;
    EXPECT_EQ(proxy.requests().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Variables, ProxyFromTheEnvironment,
                         ::testing::Values("https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"),
                         [](const ::testing::TestParamInfo<const char*>& variable) {
                           return std::string(variable.param);
                         });

}  // namespace
}  // namespace kh::test
