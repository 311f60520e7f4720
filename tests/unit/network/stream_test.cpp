// HTTPS streams to a file: large files arrive whole with progress; every kind of failure
// leaves neither the target nor its part file; a stalled stream never holds up the loop.
#include <filesystem>

#include "network_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// The source is compared with the result by hash, so 104869945 bytes need not be read back into
// one string. The part file must be gone at the end, and the byte count must agree in three
// places: the file on disk, the last reported total and the transfer's own progress.
TEST_F(NetworkTest, HundredMegabyteStreamArrivesWholeWithProgress) {
  constexpr std::uint64_t kSize = 100ull * 1024 * 1024 + 12345;  // not a multiple of any buffer
  std::uint64_t expected = writePatternFile(root() / "korvane" / "big.zip", kSize);
  serve();
  Outcome o;
  fs::path target = out("deep/er/big.zip");  // parents do not exist yet
  auto t = net.get(server->url("/korvane/big.zip"), target.string(), o.stream());
  // This wait is given a far larger limit than the default used by the small files, because the
  // whole body has to arrive within it.
  settle(120000);

  ASSERT_EQ(o.completions, 1) << o.error;
  EXPECT_EQ(o.failures, 0);
  EXPECT_EQ(o.path, target.string());
  EXPECT_EQ(fs::file_size(target), kSize);
  EXPECT_EQ(hashFile(target), expected);
  // Data collects under the target's name plus .part; a finished stream must leave the target
  // without it.
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  EXPECT_GT(o.progressEvents, 2) << "progress should be reported while the stream runs";
  EXPECT_FALSE(o.progressWentBack);
  EXPECT_EQ(o.lastTotal, static_cast<std::int64_t>(kSize));
  EXPECT_TRUE(t->progress().finished);
  EXPECT_FALSE(t->progress().failed);
  EXPECT_EQ(t->progress().bytesLoaded, static_cast<std::int64_t>(kSize));
  EXPECT_FALSE(net.busy());
}

// Callbacks are counted right after get returns and must still be zero while the client is busy. A
// caller can therefore finish storing the returned transfer before its completion can run.
TEST_F(NetworkTest, CompletionComesAsALaterEventNeverInsideTheCall) {
  writeFile(root() / "a.txt", "hello");
  serve();
  Outcome o;
  net.get(server->url("/a.txt"), out("a.txt").string(), o.stream());
  EXPECT_TRUE(net.busy());
  EXPECT_EQ(o.callbacks(), 0);
  settle();
  EXPECT_EQ(o.completions, 1) << o.error;
  EXPECT_EQ(readFile(out("a.txt")), "hello");
}

// One row of the failure table. The name becomes both the test's name and part of the target's
// file name, so it keeps to letters, digits and underscores.
struct FailureCase {
  const char* name;
  const char* path;       // on the normal server; empty for the special servers below
  const char* expected;   // text the failure must contain
  // Normal is the default, so rows that need no special server or client leave the fourth value
  // out.
  enum Server { Normal, ClosedPort, OtherCertificate, MissingCa } server = Normal;
};

class StreamFailure : public NetworkTest, public ::testing::WithParamInterface<FailureCase> {};

// Each row runs twice against the same server, with and without an earlier file at the target. It
// must give exactly one failure, no completion and no part file.
TEST_P(StreamFailure, ReportsFailureAndWritesNothing) {
  const FailureCase& c = GetParam();
  // 4 MiB is 4194304 bytes, so the row that cuts at 3000000 breaks off inside the body, after a
  // good deal has already been received.
  writePatternFile(root() / "file.bin", 4 * 1024 * 1024);
  writePatternFile(root() / "cut-by-flag.bin", 64 * 1024);
  // This fault is set on the server's command line, while the other faulty rows ask for theirs in
  // the URL's query. The file is 65536 bytes long, so a cut at 10 is well short of its end.
  std::vector<std::string> args = {"--fault", "/cut-by-flag.bin=cut:10"};
  if (c.server == FailureCase::OtherCertificate) {
    args.insert(args.end(), {"--cert", std::string(KAHKESHAN_CERT_DIR) + "/other-server.pem", "--key",
                             std::string(KAHKESHAN_CERT_DIR) + "/other-server.key"});
  }
  serve(args);
  std::string url = server->url(c.path);
  // The server still runs for this row, but the URL is replaced by one with a port nobody listens
  // on.
  if (c.server == FailureCase::ClosedPort) url = "https://127.0.0.1:" + std::to_string(closedPort()) + "/file.bin";
  // The CA path names a file that is not created. This client is built for each row but used by
  // the MissingCa row alone.
  Network missingCa(loop, options((tmp / "no-such-ca.pem").string()));
  Network& client = c.server == FailureCase::MissingCa ? missingCa : net;
  // The loop has to drive the client that owns the transfer, which for one row is not the
  // fixture's own.
  loop.setIoSource(&client);

  // Once onto an existing older copy, once onto nothing: the older copy stays as it was.
  for (bool existing : {true, false}) {
    // The two rounds use different file names, so what the first leaves behind cannot affect the
    // second.
    SCOPED_TRACE(existing ? "target existed" : "no target");
    fs::path target = out(std::string(c.name) + (existing ? "-old.bin" : "-new.bin"));
    if (existing) writeFile(target, "older copy");
    Outcome o;
    client.get(url, target.string(), o.stream());
    settle();
    EXPECT_EQ(o.completions, 0);
    ASSERT_EQ(o.failures, 1);
    // A substring is compared because the message may carry more detail around the expected text.
    EXPECT_NE(o.error.find(c.expected), std::string::npos) << "error was: " << o.error;
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
    if (existing) EXPECT_EQ(readFile(target), "older copy");
    else EXPECT_FALSE(fs::exists(target));
  }
  loop.setIoSource(&net);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFailure,
    ::testing::Values(FailureCase{"missing", "/missing.bin", "HTTP 404"},
                      FailureCase{"status", "/file.bin?fault=status:503", "HTTP 503"},
                      FailureCase{"cut_mid_stream", "/file.bin?fault=cut:3000000", "cut short"},
                      FailureCase{"cut_at_start", "/file.bin?fault=cut:0", "cut short"},
                      FailureCase{"cut_by_flag", "/cut-by-flag.bin", "cut short"},
                      FailureCase{"no_answer", "/file.bin?fault=refuse", "no answer"},
                      FailureCase{"closed_port", "", "connection refused", FailureCase::ClosedPort},
                      FailureCase{"other_certificate", "/file.bin", "TLS peer verification failed (60)",
                                  FailureCase::OtherCertificate},
                      FailureCase{"missing_ca_file", "/file.bin", "CA file", FailureCase::MissingCa}),
    [](const auto& p) { return std::string(p.param.name); });

// The server sends some of the body and then hangs. The test checks that timers still run, that no
// callback comes, and that cancel removes the part file.
TEST_F(NetworkTest, StallNeitherBlocksTheLoopNorCompletesAndCancelCleansUp) {
  writePatternFile(root() / "slow.zip", 1024 * 1024);
  serve();
  Outcome o;
  fs::path target = out("slow.zip");
  auto t = net.get(server->url("/slow.zip?fault=stall"), target.string(), o.stream());
  // get returns before data has arrived, so the loop is pumped until the transfer is really in the
  // middle of its body.
  ASSERT_TRUE(pumpUntil([&] { return t->progress().bytesLoaded > 0; })) << "the first bytes never came";
  EXPECT_EQ(t->progress().bytesTotal, 1024 * 1024);
  EXPECT_TRUE(fs::exists(target.string() + ".part"));

  // Timers keep their pace while the transfer hangs.
  int ticks = 0;
  auto timer = loop.makeTimer(100, [&] { ++ticks; });
  timer->start();
  bool delayRan = false;
  // Thirty advances of 100 make 3000, so the timer is due 30 times and this delay of 2500 falls
  // inside the span.
  loop.delay(2500, [&] { delayRan = true; });
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) loop.advance(100);
  // Ten waits of 20 are asked for while no data comes; the time limit below fails if a wait lasts
  // until the transfer ends.
  for (int i = 0; i < 10; ++i) net.waitAndProcess(20);
  auto spent = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ticks, 30);
  EXPECT_TRUE(delayRan);
  EXPECT_LT(spent, std::chrono::seconds(5)) << "waiting for I/O must stay within the given time";
  EXPECT_TRUE(net.busy());
  EXPECT_EQ(o.callbacks(), 0);

  t->cancel();
  // Pumping and advancing after the cancel gives a late callback the chance to show itself before
  // the count is checked.
  settle(5000);
  loop.advance(1000);
  EXPECT_EQ(o.callbacks(), 0) << "no callback after cancel";
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(net.busy());
}

// Covers the gap between the end of the transfer and the run of its posted completion: a cancel in
// that gap must still stop the callback.
TEST_F(NetworkTest, CancelAfterCompletionWasQueuedSuppressesIt) {
  writeFile(root() / "a.txt", "hello");
  serve();
  Outcome o;
  auto t = net.get(server->url("/a.txt"), out("a.txt").string(), o.stream());
  // Let curl finish without running the posted completion, then cancel.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!t->progress().finished && std::chrono::steady_clock::now() < deadline) net.waitAndProcess(20);
  ASSERT_TRUE(t->progress().finished);
  // Without a posted event here the cancel would come too late or too early, and the test would
  // prove nothing about the gap.
  ASSERT_TRUE(loop.hasPosted());
  t->cancel();
  settle();
  EXPECT_EQ(o.callbacks(), 0);
}

TEST_F(NetworkTest, ServedPathsStayInsideTheRoot) {
  writeFile(tmp / "outside.txt", "secret");
  writeFile(root() / "sub" / "index.html", "index");
  writeFile(root() / "inner.txt", "inner");
  fs::create_directories(root() / "emptydir");
  // Both links live in the root. This one leads out of it and must be refused, while the next
  // resolves to a file inside and must be served.
  fs::create_symlink(tmp / "outside.txt", root() / "escape");
  fs::create_symlink(root() / "inner.txt", root() / "inner-link");
  serve();
  // Percent codes are decoded by the server: %2e is a dot, %5c a backslash and %00 a zero byte.
  // The last would shorten inner.txt%00.zip to an existing file if the name were cut there.
  struct Case {
    const char* path;
    std::optional<std::string> body;  // nothing: must be refused
  } cases[] = {
      {"/sub", "index"},          {"/sub/", "index"},          {"/inner-link", "inner"},
      {"/emptydir", {}},          {"/%2e%2e/outside.txt", {}}, {"/sub/%2e%2e/%2e%2e/outside.txt", {}},
      {"/escape", {}},            {"/sub%5c..%5c..%5coutside.txt", {}},
      {"/inner.txt%00.zip", {}},  {"/nothing/here", {}},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome o;
    fs::path target = out("paths/" + std::to_string(i++));
    net.get(server->url(c.path), target.string(), o.stream());
    settle();
    if (c.body) {
      EXPECT_EQ(o.completions, 1) << o.error;
      EXPECT_EQ(readFile(target), *c.body);
    } else {
      // Refused paths answer like missing ones, so the reply does not tell whether something
      // exists outside the root.
      EXPECT_EQ(o.error, "HTTP 404");
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

}  // namespace
}  // namespace kh::test
