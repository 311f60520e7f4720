// HTTPS streams to a file: large files arrive whole with progress; only a 200 (or the 206 of
// the range asked for) with its whole body is a success; every other answer leaves the
// target as it was and no part file behind; part files are each transfer's own and are never
// opened through a link; a stalled stream never holds up the loop.
#include <atomic>
#include <filesystem>
#include <thread>

#include "network_fixture.h"
#include "platform/loop/worker.h"
#include "platform/media/picture_loader.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// The file is far too big to compare as a string, so the hash returned when the pattern is written
// is compared with a hash of the file that arrived. The folder listing then shows that the part
// file is gone.
TEST_F(NetworkTest, HundredMegabyteStreamArrivesWholeWithProgress) {
  // 104857600 + 12345 = 104869945 bytes, so the last piece is a short one whatever power-of-two
  // buffer carries it.
  constexpr std::uint64_t kSize = 100ull * 1024 * 1024 + 12345;  // not a multiple of any buffer
  std::uint64_t expected = writePatternFile(root() / "korvane" / "big.zip", kSize);
  serve();
  Outcome o;
  fs::path target = out("deep/er/big.zip");  // parents do not exist yet
  auto t = net.get(server->url("/korvane/big.zip"), target.string(), o.stream());
  settle(120000);

  ASSERT_EQ(o.completions, 1) << o.error;
  EXPECT_EQ(o.failures, 0);
  EXPECT_EQ(o.path, target.string());
  EXPECT_EQ(fs::file_size(target), kSize);
  EXPECT_EQ(hashFile(target), expected);
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"big.zip"});
  // More than two events means that at least one came between a first and a last report.
  EXPECT_GT(o.progressEvents, 2) << "progress should be reported while the stream runs";
  EXPECT_FALSE(o.progressWentBack);
  EXPECT_EQ(o.lastTotal, static_cast<std::int64_t>(kSize));
  EXPECT_TRUE(t->progress().finished);
  EXPECT_FALSE(t->progress().failed);
  EXPECT_EQ(t->progress().bytesLoaded, static_cast<std::int64_t>(kSize));
  EXPECT_FALSE(net.busy());
}

TEST_F(NetworkTest, CompletionComesAsALaterEventNeverInsideTheCall) {
  writeFile(root() / "a.txt", "hello");
  serve();
  Outcome o;
  net.get(server->url("/a.txt"), out("a.txt").string(), o.stream());
  // Both checks stand before settle(), so a callback run from inside get() would already have been
  // counted here.
  EXPECT_TRUE(net.busy());
  EXPECT_EQ(o.callbacks(), 0);
  settle();
  EXPECT_EQ(o.completions, 1) << o.error;
  EXPECT_EQ(readFile(out("a.txt")), "hello");
}

// 4194304 bytes. It has to stay above the 3000000 used by the cut and drop faults below, or those
// bodies would not end early.
constexpr std::uint64_t kFileSize = 4 * 1024 * 1024;

// One row of the table below. The members with defaults come last so that most rows can leave them
// out; a row that needs a special server but no range passes std::nullopt to get past the range.
struct AnswerCase {
  const char* name;
  const char* path;      // on the normal server
  const char* expected;  // text the failure must contain; nullptr: a success
  // Both ends are included: {5, 9} asks for the five bytes 5, 6, 7, 8 and 9.
  std::optional<ByteRange> range = std::nullopt;
  // Anything but Normal changes one thing about the set-up: the address, the server's certificate
  // or the client's CA file.
  enum Server { Normal, ClosedPort, OtherCertificate, MissingCa, PlainHttp } server = Normal;
};

class Answers : public NetworkTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each row runs twice, over a stored copy and over nothing, and must end in exactly one outcome. A
// failure is recognised by a piece of its text, a success by comparing the bytes with what the
// server holds.
TEST_P(Answers, OnlyAWholeSuccessReplacesTheTarget) {
  const AnswerCase& c = GetParam();
  writePatternFile(root() / "file.bin", kFileSize);
  // This file is shortened by the server's own --fault argument, so its address carries no query.
  // The other faults come with the request as ?fault=.
  writePatternFile(root() / "cut-by-flag.bin", 64 * 1024);
  std::vector<std::string> args = {"--fault", "/cut-by-flag.bin=cut:10"};
  if (c.server == AnswerCase::OtherCertificate) {
    args.insert(args.end(), {"--cert", std::string(KAHKESHAN_CERT_DIR) + "/other-server.pem", "--key",
                             std::string(KAHKESHAN_CERT_DIR) + "/other-server.key"});
  }
  serve(args);
  std::string url = server->url(c.path);
  // The server still runs; only the address is changed to a port where nobody listens, which keeps
  // the rest of the case the same.
  if (c.server == AnswerCase::ClosedPort) url = "https://127.0.0.1:" + std::to_string(closedPort()) + c.path;
  // Host and port are the live server's and only the scheme differs, so the expected "only https"
  // is about the scheme and not about an unreachable address.
  if (c.server == AnswerCase::PlainHttp) url = "http://127.0.0.1:" + std::to_string(server->port()) + c.path;
  // Built for every row but used only by the MissingCa one. It lives in this scope, so the loop
  // must be given net again before the test returns.
  Network missingCa(loop, options((tmp / "no-such-ca.pem").string()));
  Network& client = c.server == AnswerCase::MissingCa ? missingCa : net;
  // The loop has to be driving the network that makes the request, or settle() would wait on the
  // wrong one.
  loop.setIoSource(&client);

  // What a success must leave in the target. For the range {5, 9} it is cut to substr(5, 9 - 5 +
  // 1), five bytes from offset 5.
  std::string served = readFile(root() / "file.bin").value();
  if (c.range)
    served = served.substr(static_cast<std::size_t>(c.range->first),
                           static_cast<std::size_t>(c.range->last - c.range->first + 1));

  // Once onto a stored copy, once onto nothing: on failure the stored copy stays byte for
  // byte, and either way nothing but the target is left in the folder.
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored copy" : "no stored copy");
    // Every row and pass gets a folder of its own, such as "short_body-stored", so the listing
    // below shows only what this transfer left.
    fs::path target = out(std::string(c.name) + (stored ? "-stored" : "-none")) / "file.bin";
    if (stored) writeFile(target, "older copy");
    Outcome o;
    GetOptions opts;
    opts.range = c.range;
    client.get(url, target.string(), o.stream(), opts);
    EXPECT_EQ(o.callbacks(), 0) << "the outcome is a later event, never part of the call";
    settle();
    // Stops here on none or two, since the checks below assume a single outcome.
    ASSERT_EQ(o.callbacks(), 1);
    if (c.expected) {
      ASSERT_EQ(o.failures, 1);
      EXPECT_NE(o.error.find(c.expected), std::string::npos) << "error was: " << o.error;
      if (stored) EXPECT_EQ(readFile(target), "older copy");
      else EXPECT_FALSE(fs::exists(target));
      EXPECT_EQ(folderNames(target.parent_path()),
                stored ? std::vector<std::string>{"file.bin"} : std::vector<std::string>{});
    } else {
      ASSERT_EQ(o.completions, 1) << o.error;
      EXPECT_EQ(readFile(target), served);
      EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"file.bin"});
    }
  }
  loop.setIoSource(&net);
}

// The same fault can be right or wrong depending on the request: status:206 fails as "HTTP 206"
// when no range was asked for, and as "another range" when {5, 9} was. A body that ends early is
// told apart too: cut gives "cut short", drop gives "connection lost". The row names become test
// names and folder names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    ::testing::Values(AnswerCase{"ok_200", "/file.bin", nullptr},
                      AnswerCase{"range_206", "/file.bin", nullptr, ByteRange{5, 9}},
                      AnswerCase{"unasked_206", "/file.bin?fault=status:206", "HTTP 206"},
                      AnswerCase{"other_range_206", "/file.bin?fault=status:206", "another range", ByteRange{5, 9}},
                      AnswerCase{"whole_body_for_a_range", "/file.bin?fault=status:200", "HTTP 200", ByteRange{5, 9}},
                      AnswerCase{"no_content_204", "/file.bin?fault=status:204", "HTTP 204"},
                      AnswerCase{"moved_301", "/file.bin?fault=status:301", "HTTP 301"},
                      AnswerCase{"found_302", "/file.bin?fault=status:302", "HTTP 302"},
                      AnswerCase{"not_modified_304", "/file.bin?fault=status:304", "HTTP 304"},
                      AnswerCase{"missing_404", "/missing.bin", "HTTP 404"},
                      AnswerCase{"error_500", "/file.bin?fault=status:500", "HTTP 500"},
                      AnswerCase{"unavailable_503", "/file.bin?fault=status:503", "HTTP 503"},
                      AnswerCase{"short_body", "/file.bin?fault=cut:3000000", "cut short"},
                      AnswerCase{"short_at_start", "/file.bin?fault=cut:0", "cut short"},
                      AnswerCase{"short_by_flag", "/cut-by-flag.bin", "cut short"},
                      AnswerCase{"cut_body", "/file.bin?fault=drop:3000000", "connection lost"},
                      AnswerCase{"no_answer", "/file.bin?fault=refuse", "no answer"},
                      AnswerCase{"closed_port", "/file.bin", "connection refused", std::nullopt,
                                 AnswerCase::ClosedPort},
                      AnswerCase{"other_certificate", "/file.bin", "TLS peer verification failed (60)", std::nullopt,
                                 AnswerCase::OtherCertificate},
                      AnswerCase{"missing_ca_file", "/file.bin", "CA file", std::nullopt, AnswerCase::MissingCa},
                      AnswerCase{"plain_http", "/file.bin", "only https", std::nullopt, AnswerCase::PlainHttp}),
    [](const auto& p) { return std::string(p.param.name); });

// The check itself records what it sees: the part file's name and size, the target at that moment
// and its own thread. The test compares these afterwards, once with a refusal and once with a
// pass.
TEST_F(NetworkTest, TheCheckSeesTheWholePartFileOffTheLoopThreadBeforeTheTargetChanges) {
  writePatternFile(root() / "pic.jpg", 300000);
  serve();
  fs::path target = out("banner/pic.jpg");
  for (bool pass : {false, true}) {
    SCOPED_TRACE(pass ? "check passes" : "check fails");
    writeFile(target, "older copy");
    std::string partName, targetDuringCheck;
    std::uintmax_t partSize = 0;
    std::thread::id checkThread;
    GetOptions opts;
    // Runs on another thread and writes to this scope's variables without a lock, so they may be
    // read only after settle() has seen the transfer end.
    opts.verify = [&, pass](const std::string& part, std::string& why) {
      partName = fs::path(part).filename().string();
      partSize = fs::file_size(part);
      targetDuringCheck = readFile(target).value_or("");
      checkThread = std::this_thread::get_id();
      // This text reaches the failure callback unchanged, as the comparison with o.error below
      // requires.
      if (!pass) why = "not the file we wanted";
      return pass;
    };
    Outcome o;
    net.get(server->url("/pic.jpg"), target.string(), o.stream(), opts);
    settle();
    // rfind with position 0 looks only at the start, so this is a "starts with" check; what
    // follows the dash is left open.
    EXPECT_EQ(partName.rfind("pic.jpg.part-", 0), 0u) << partName;
    // The full 300000 bytes are on disk already, so the check does not run on a file still being
    // written.
    EXPECT_EQ(partSize, 300000u);
    EXPECT_EQ(targetDuringCheck, "older copy");
    EXPECT_NE(checkThread, std::this_thread::get_id());
    if (pass) {
      EXPECT_EQ(o.completions, 1) << o.error;
      EXPECT_EQ(readFile(target), readFile(root() / "pic.jpg"));
    } else {
      EXPECT_EQ(o.failures, 1);
      EXPECT_EQ(o.error, "not the file we wanted");
      EXPECT_EQ(readFile(target), "older copy");
    }
    EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"pic.jpg"});
  }
}

TEST_F(NetworkTest, APictureCheckKeepsAGarbageBodyFromReplacingAGoodPicture) {
  fs::path shipped = fs::path(KAHKESHAN_APPDIR) / "banner" / "default.jpg";
  std::string picture = readFile(shipped).value();
  writeFile(root() / "banners" / "new.jpg", picture);
  serve();
  GetOptions isPicture;
  // The decoder serves as the check: a null result refuses the file, and the decoder's own text in
  // why becomes the error. That wording belongs to the decoder, so below the error is only
  // required not to be empty.
  isPicture.verify = [](const std::string& part, std::string& why) { return decodePicture(part, why) != nullptr; };
  fs::path target = out("banner/default.jpg");
  writeFile(target, picture);

  Outcome garbage;
  net.get(server->url("/banners/new.jpg?fault=garbage:5000"), target.string(), garbage.stream(), isPicture);
  settle();
  ASSERT_EQ(garbage.failures, 1);
  EXPECT_FALSE(garbage.error.empty());
  EXPECT_EQ(readFile(target), picture);
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"default.jpg"});

  // The stored picture and the served one are the same bytes. Without this removal the last
  // comparison would pass even if nothing had been placed.
  fs::remove(target);
  Outcome good;
  net.get(server->url("/banners/new.jpg"), target.string(), good.stream(), isPicture);
  settle();
  EXPECT_EQ(good.completions, 1) << good.error;
  EXPECT_EQ(readFile(target), picture);
}

TEST_F(NetworkTest, TwoTransfersToOneTargetEachWriteTheirOwnPartFile) {
  constexpr std::uint64_t kSize = 3 * 1024 * 1024;
  // The seeds 1 and 2 give files of equal size with different contents, so the hash tells which
  // one won and a mix would match neither.
  std::uint64_t a = writePatternFile(root() / "a.bin", kSize, 1);
  std::uint64_t b = writePatternFile(root() / "b.bin", kSize, 2);
  serve();
  fs::path target = out("same/file.bin");

  // Both succeed: the target is one of the two, whole, never a mix of them.
  Outcome first, second;
  net.get(server->url("/a.bin"), target.string(), first.stream());
  net.get(server->url("/b.bin"), target.string(), second.stream());
  // Counted before the loop runs: the part files are already created inside get().
  EXPECT_EQ(partFilesOf(target).size(), 2u) << "each transfer has a part file of its own";
  settle();
  EXPECT_EQ(first.completions, 1) << first.error;
  EXPECT_EQ(second.completions, 1) << second.error;
  std::uint64_t got = hashFile(target);
  // Which transfer is placed last is not fixed, so either is accepted.
  EXPECT_TRUE(got == a || got == b);
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"file.bin"});

  // One fails while the other succeeds: the failure takes away only its own part file.
  writeFile(target, "older copy");
  Outcome cut, whole;
  // 2000000 is less than the 3145728 bytes of the file, so this body ends early while the other
  // transfer still arrives whole.
  net.get(server->url("/a.bin?fault=cut:2000000"), target.string(), cut.stream());
  net.get(server->url("/b.bin"), target.string(), whole.stream());
  settle();
  EXPECT_EQ(cut.failures, 1);
  EXPECT_EQ(whole.completions, 1) << whole.error;
  // Only b can be here: a never completed, and the older copy must have been replaced.
  EXPECT_EQ(hashFile(target), b);
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"file.bin"});
}

TEST_F(NetworkTest, LinksPlantedAtPartNamesLeaveTheFilesTheyPointToAlone) {
  writePatternFile(root() / "file.bin", 1024 * 1024);
  serve();
  fs::path outside = tmp / "outside.txt";
  writeFile(outside, "outside");
  fs::path target = out("links/file.bin");
  fs::create_directories(target.parent_path());
  // A link at the old fixed part name is never opened; a link at the target is replaced by
  // the file, never written through.
  fs::path oldPart = target.string() + ".part";
  fs::create_symlink(outside, oldPart);
  fs::create_symlink(outside, target);
  Outcome o;
  net.get(server->url("/file.bin"), target.string(), o.stream());
  settle();
  EXPECT_EQ(o.completions, 1) << o.error;
  EXPECT_EQ(readFile(outside), "outside");
  // The planted link must still be there and point to the same place, neither followed nor cleaned
  // up.
  EXPECT_EQ(fs::read_symlink(oldPart), outside);
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(readFile(target), readFile(root() / "file.bin"));

  // The live part file swapped for a link before any byte came: the bytes still go to the
  // file that was created, and the link is neither checked nor moved into place.
  fs::remove(target);
  writeFile(target, "older copy");
  bool checked = false;
  GetOptions opts;
  // The assignment is also the return value, so the check would pass if it ran, and the failure
  // below cannot come from it.
  opts.verify = [&](const std::string&, std::string&) { return checked = true; };
  Outcome swapped;
  net.get(server->url("/file.bin"), target.string(), swapped.stream(), opts);
  std::vector<std::string> live;
  // The planted "file.bin.part" may be listed among the part files as well. It is skipped so that
  // only the running transfer's own file is left.
  for (const auto& n : partFilesOf(target))
    if (target.parent_path() / n != oldPart) live.push_back(n);
  ASSERT_EQ(live.size(), 1u);
  fs::path livePart = target.parent_path() / live[0];
  // The swap has to happen between get(), which creates the part file, and settle(), which lets
  // bytes arrive. Removing the name does not disturb a file that is already open.
  fs::remove(livePart);
  fs::create_symlink(outside, livePart);
  settle();
  EXPECT_EQ(swapped.failures, 1);
  EXPECT_NE(swapped.error.find("replaced"), std::string::npos) << swapped.error;
  EXPECT_FALSE(checked);
  EXPECT_EQ(readFile(outside), "outside");
  EXPECT_EQ(readFile(target), "older copy");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(folderNames(target.parent_path()), (std::vector<std::string>{"file.bin", "file.bin.part"}))
      << "the planted link at the old name is not ours to remove";
}

TEST_F(NetworkTest, StallNeitherBlocksTheLoopNorCompletesAndCancelCleansUp) {
  writePatternFile(root() / "slow.zip", 1024 * 1024);
  serve();
  Outcome o;
  fs::path target = out("slow.zip");
  auto t = net.get(server->url("/slow.zip?fault=stall"), target.string(), o.stream());
  // Waits until the body has begun, so that what follows meets a transfer stuck halfway and not
  // one still connecting.
  ASSERT_TRUE(pumpUntil([&] { return t->progress().bytesLoaded > 0; })) << "the first bytes never came";
  EXPECT_EQ(t->progress().bytesTotal, 1024 * 1024);
  EXPECT_EQ(partFilesOf(target).size(), 1u);

  // Timers keep their pace while the transfer hangs.
  int ticks = 0;
  // 30 steps of 100 make 3000 on the loop's clock: 30 ticks, with the delay of 2500 falling due on
  // the 25th step.
  auto timer = loop.makeTimer(100, [&] { ++ticks; });
  timer->start();
  bool delayRan = false;
  loop.delay(2500, [&] { delayRan = true; });
  // Real time, unlike the loop's clock that advance() moves. The ten waits of 20 ms may take about
  // 200 ms in all, well under the 5 seconds allowed.
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) loop.advance(100);
  for (int i = 0; i < 10; ++i) net.waitAndProcess(20);
  auto spent = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ticks, 30);
  EXPECT_TRUE(delayRan);
  EXPECT_LT(spent, std::chrono::seconds(5)) << "waiting for I/O must stay within the given time";
  EXPECT_TRUE(net.busy());
  EXPECT_EQ(o.callbacks(), 0);

  t->cancel();
  EXPECT_TRUE(partFilesOf(target).empty()) << "cancel removes the part file at once";
  // Gives a late event both real time and loop time to show up before the callbacks are counted.
  settle(5000);
  loop.advance(1000);
  EXPECT_EQ(o.callbacks(), 0) << "no callback after cancel";
  EXPECT_TRUE(folderNames(target.parent_path()).empty());
  EXPECT_FALSE(net.busy());
}

// A check that holds the worker until the test lets it go (bounded).
struct HeldCheck {
  // Set on the checking thread and polled by the test, with release going the other way; both are
  // atomic because two threads share them.
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  // The check keeps a pointer to this object, so the object has to stay alive until the check has
  // returned.
  GetOptions options() {
    GetOptions o;
    o.verify = [this](const std::string&, std::string&) {
      entered = true;
      // If the test stops early and never sets release, the worker is still let go after 10
      // seconds.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!release && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Passes even after the deadline, so a target left unchanged is never due to a refusal by
      // this check.
      return true;
    };
    return o;
  }
};

TEST_F(NetworkTest, CancelWhileTheFileIsBeingPlacedKeepsTheTargetAndRunsNoCallback) {
  writeFile(root() / "a.txt", "new copy");
  serve();
  fs::path target = out("a.txt");
  writeFile(target, "older copy");
  HeldCheck check;
  Outcome o;
  auto t = net.get(server->url("/a.txt"), target.string(), o.stream(), check.options());
  // Once the check is entered the body is complete but the target is untouched, which is the
  // moment the cancel has to hit.
  ASSERT_TRUE(pumpUntil([&] { return check.entered.load(); }));
  t->cancel();
  // Only after cancel(): released earlier, the file could be in place before the cancel came.
  check.release = true;
  settle();
  EXPECT_EQ(o.callbacks(), 0);
  EXPECT_EQ(readFile(target), "older copy");
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"a.txt"});
}

TEST_F(NetworkTest, DestroyingTheNetworkWhileTheFileIsBeingPlacedKeepsTheTarget) {
  writeFile(root() / "a.txt", "new copy");
  serve();
  fs::path target = out("a.txt");
  writeFile(target, "older copy");
  // Declared outside the block so that it outlives the network and still holds the unfinished
  // check when the network is destroyed.
  Worker worker(loop);
  HeldCheck check;
  Outcome o;
  {
    Network local(loop, worker, options());
    loop.setIoSource(&local);
    local.get(server->url("/a.txt"), target.string(), o.stream(), check.options());
    ASSERT_TRUE(pumpUntil([&] { return check.entered.load(); }));
  }
  EXPECT_EQ(loop.ioSource(), nullptr) << "a destroyed network leaves the loop";
  loop.setIoSource(&net);
  // The check returns only now, with its network gone, so any placing still to be done would show
  // up in the target.
  check.release = true;
  settle();
  EXPECT_EQ(o.callbacks(), 0);
  EXPECT_EQ(readFile(target), "older copy");
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"a.txt"});
}

TEST_F(NetworkTest, CancelAfterTheFileIsInPlaceSuppressesTheCompletion) {
  writeFile(root() / "a.txt", "hello");
  serve();
  Outcome o;
  fs::path target = out("a.txt");
  auto t = net.get(server->url("/a.txt"), target.string(), o.stream());
  // Let the file be placed without running the posted completion, then cancel: too late
  // to undo the rename, but the completion does not run.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readFile(target) != "hello" && std::chrono::steady_clock::now() < deadline) net.waitAndProcess(20);
  // The loop above also ends at its deadline, so this makes sure the file really is in place
  // before the cancel.
  ASSERT_EQ(readFile(target), "hello");
  t->cancel();
  settle();
  EXPECT_EQ(o.callbacks(), 0);
  EXPECT_EQ(folderNames(target.parent_path()), std::vector<std::string>{"a.txt"});
}

// Checks the test server itself: links and encoded paths that lead out of root() must be answered
// like a missing file, while a link that stays inside it is followed.
TEST_F(NetworkTest, ServedPathsStayInsideTheRoot) {
  writeFile(tmp / "outside.txt", "secret");
  writeFile(root() / "sub" / "index.html", "index");
  writeFile(root() / "inner.txt", "inner");
  fs::create_directories(root() / "emptydir");
  fs::create_symlink(tmp / "outside.txt", root() / "escape");
  fs::create_symlink(root() / "inner.txt", root() / "inner-link");
  serve();
  // {} leaves body empty, which stands for a refusal. In the paths, %2e is an encoded dot, %5c a
  // backslash and %00 a zero byte.
  struct Case {
    const char* path;
    std::optional<std::string> body;  // nothing: must be refused
  } cases[] = {
      {"/sub", "index"},
      {"/sub/", "index"},
      {"/inner-link", "inner"},
      {"/emptydir", {}},
      {"/%2e%2e/outside.txt", {}},
      {"/sub/%2e%2e/%2e%2e/outside.txt", {}},
      {"/escape", {}},
      {"/sub%5c..%5c..%5coutside.txt", {}},
      {"/inner.txt%00.zip", {}},
      {"/nothing/here", {}},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome o;
    // Numbered names, since the paths hold slashes and escapes. A target of its own also means no
    // file from an earlier case can be found here.
    fs::path target = out("paths/" + std::to_string(i++));
    net.get(server->url(c.path), target.string(), o.stream());
    settle();
    if (c.body) {
      EXPECT_EQ(o.completions, 1) << o.error;
      EXPECT_EQ(readFile(target), *c.body);
    } else {
      // The whole text is compared, so an outside file gets the same answer as one that does not
      // exist.
      EXPECT_EQ(o.error, "HTTP 404");
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

}  // namespace
}  // namespace kh::test
