// The machine's network changes as the platform hears of them, for real: in a network
// namespace of the test's own (root only), a veth pair is brought up and down and a default
// route added and removed with `ip`, and the network-change event runs once per change,
// the kernel's messages for one change merged, and never for what is no change.
#include <chrono>

#include "network_fixture.h"
#include "support/isolation.h"

namespace kh::test {
namespace {

struct Step {
  const char* command;
  int events;         // network-change events it must raise
  int burstMs = 200;  // how long its messages may keep coming after the first one
};

class ConnectivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!own.ok()) GTEST_SKIP() << own.why();
    ASSERT_TRUE(OwnNetwork::run("ip link add va type veth peer name vb"));
    Network::Options o;
    o.caFile = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem";
    net = std::make_unique<Network>(loop, o);
    loop.setIoSource(net.get());
    std::string error;
    ASSERT_TRUE(net->watchConnectivity(error)) << error;
    net->addChangeListener("onNetworkChange", [this] { ++events; });
  }
  void TearDown() override {
    loop.setIoSource(nullptr);
    net.reset();
  }

  // Runs the command, reads what the kernel reports in real time (bounded) and lets the
  // merge window pass on the virtual clock: the events it raised.
  int eventsOf(const std::string& command, int burstMs) {
    const int before = events;
    const std::size_t idle = loop.pendingCount();
    EXPECT_TRUE(OwnNetwork::run(command));
    // A change schedules its event; the rest of its burst follows within moments.
    auto pump = [&](int ms, bool untilScheduled) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      while (std::chrono::steady_clock::now() < end) {
        net->waitAndProcess(10);
        if (untilScheduled && loop.pendingCount() > idle) return;
      }
    };
    pump(1000, true);
    pump(burstMs, false);
    loop.advance(Network::kChangeMergeMs);
    return events - before;
  }

  OwnNetwork own;  // first, so the loop's sockets are opened in it
  VirtualClock clock;
  EventLoop loop{clock, 30};
  std::unique_ptr<Network> net;
  int events = 0;
};

TEST_F(ConnectivityTest, EachChangeOfALinkOrTheDefaultRouteRaisesOneEvent) {
  const Step steps[] = {
      {"ip link set va up", 0},  // up, but no carrier while its peer is down: no way out yet
      {"ip link set vb up", 1},  // both links up and running at once
      {"ip route add default dev va", 1},
      {"ip addr add 10.9.0.1/24 dev va && ip link set va mtu 1400", 0},  // an address, a route that is no default
      {"ip route del default", 1},
      {"ip route add default dev va", 1},
      // One change whose messages come apart (the route goes, and is back 300 ms later).
      {"ip route del default; (sleep 0.3; ip route add default dev va) >/dev/null 2>&1 &", 1, 700},
      {"ip link set va down", 1},  // va down, vb without carrier, the default route gone
      {"ip link set va up && ip route add default dev va", 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    EXPECT_EQ(eventsOf(s.command, s.burstMs), s.events);
  }
  // Nothing further once the kernel is quiet.
  for (int i = 0; i < 20; ++i) net->waitAndProcess(10);
  loop.advance(Network::kChangeMergeMs);
  EXPECT_EQ(events, 7);
}

}  // namespace
}  // namespace kh::test
