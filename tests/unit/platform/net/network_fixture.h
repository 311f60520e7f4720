// Shared set-up of the network tests: a served folder, the development server on loopback,
// an event loop on the virtual clock and the network under test.
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/loop/event_loop.h"
#include "platform/net/network.h"
#include "support/dev_server.h"
#include "support/temp_dir.h"

namespace kh::test {

// A loopback port with nothing listening (bound once, then closed).
inline int closedPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline void writeFile(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

inline std::optional<std::string> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fills a file of `size` pseudo-random bytes in chunks; returns its FNV-1a hash. A seed
// other than 0 gives other bytes for the same size.
std::uint64_t writePatternFile(const std::filesystem::path& p, std::uint64_t size, std::uint64_t seed = 0);
std::uint64_t hashFile(const std::filesystem::path& p);

// The names in a folder, sorted (links included, not followed); empty if it does not exist.
std::vector<std::string> folderNames(const std::filesystem::path& folder);
// The part files a download to target may leave (<target>.part and <target>.part-*).
std::vector<std::string> partFilesOf(const std::filesystem::path& target);

// What the callbacks of one transfer saw.
struct Outcome {
  int completions = 0;
  int failures = 0;
  int progressEvents = 0;
  bool progressWentBack = false;
  std::int64_t lastLoaded = 0;
  std::int64_t lastTotal = 0;
  std::string path;
  std::string error;
  long status = 0;
  std::string body;
  std::optional<PostFailure::Kind> failureKind;
  std::optional<bool> reachable;
  int reports = 0;

  int callbacks() const { return completions + failures + reports; }
  StreamCallbacks stream();
  PostCallbacks post();
  std::function<void(bool)> report();
};

class NetworkTest : public ::testing::Test {
 protected:
  NetworkTest() {
    std::filesystem::create_directories(root());
    loop.setIoSource(&net);
  }
  ~NetworkTest() override { loop.setIoSource(nullptr); }

  std::filesystem::path root() const { return tmp / "root"; }
  std::filesystem::path out(const std::string& rel) const { return tmp / "out" / rel; }

  static Network::Options options(const std::string& caFile = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem") {
    Network::Options o;
    o.caFile = caFile;
    o.probeTimeoutMs = 2000;
    return o;
  }

  // Starts the server on root() with the given extra arguments.
  DevServer& serve(std::vector<std::string> extraArgs = {}) {
    DevServer::Options o;
    o.root = root();
    o.extraArgs = std::move(extraArgs);
    o.reportsFile = (tmp / "reports.sqlite").string();
    o.logFile = (tmp / "server.log").string();
    server = std::make_unique<DevServer>(o);
    EXPECT_TRUE(server->started()) << server->error();
    return *server;
  }

  // Runs the loop until nothing is in flight (bounded in real time).
  void settle(std::int64_t limitMs = 30000) { ASSERT_TRUE(loop.settle(limitMs)) << "network still busy"; }

  // Lets I/O happen without moving the virtual clock until pred holds (bounded).
  bool pumpUntil(const std::function<bool()>& pred, int limitMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      loop.drain();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      net.waitAndProcess(20);
    }
  }

  TempDir tmp{"kh-net"};
  VirtualClock clock;
  EventLoop loop{clock, 30};
  Network net{loop, options()};
  std::unique_ptr<DevServer> server;
};

}  // namespace kh::test
