// Downloads that survive a bad link: a resumable part file keeps what came, with the
// server's validator beside it, and the next download to it (in the same run or after a
// restart) asks only for the rest, with If-Range; what cannot be continued starts over (a
// server that ignores If-Range gets the whole file asked for in the same transfer); the
// announced size is asked about before anything is written; a stream that stalls fails at
// the stall limit, keeping what came.
#include <sys/stat.h>

#include <ctime>

#include "network_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSize = 1024 * 1024 + 7;
constexpr std::int64_t kCut = 300000;
const std::string kPath = "/korvane/f.zip";

class ResumeTest : public NetworkTest {
 protected:
  ResumeTest() { served = writePatternFile(root() / "korvane" / "f.zip", kSize); }

  fs::path folder() const { return out("pkg"); }
  fs::path target() const { return folder() / "f.zip.dl1"; }
  fs::path part() const { return folder() / "f.zip.part"; }
  fs::path validator() const { return folder() / "f.zip.part.validator"; }
  GetOptions resumable() const {
    GetOptions o;
    o.resumePath = part().string();
    return o;
  }
  // One download of the package to its part file, run to its end.
  Outcome fetch(Network& client, const std::string& query = "", GetOptions o = {}) {
    if (o.resumePath.empty() && !o.beforeWriting) o = resumable();
    Outcome got;
    last = client.get(server->url(kPath + query), target().string(), got.stream(), o);
    settle();
    return got;
  }
  // The date the server sends as the file's Last-Modified.
  std::string servedDate() const {
    struct stat st {};
    ::stat((root() / "korvane" / "f.zip").c_str(), &st);
    std::tm tm{};
    ::gmtime_r(&st.st_mtim.tv_sec, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
  }

  std::uint64_t served = 0;  // hash of what the server holds now
  std::shared_ptr<Transfer> last;
};

class ContinuedAfter : public ResumeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ContinuedAfter, ACutDownloadIsContinuedWithTheRestOnly) {
  serve({"--fault", kPath + "=cut:" + std::to_string(kCut) + "@1"});
  Outcome cut = fetch(net);
  ASSERT_EQ(cut.failures, 1);
  EXPECT_NE(cut.error.find("cut short"), std::string::npos) << cut.error;
  EXPECT_EQ(fs::file_size(part()), static_cast<std::uintmax_t>(kCut));
  EXPECT_EQ(readFile(validator()).value_or("").rfind('"', 0), 0u) << "the server's ETag, kept beside the bytes";
  EXPECT_FALSE(fs::exists(target()));

  // After a restart another network reads the same storage.
  std::unique_ptr<Network> restarted;
  Network* client = &net;
  if (GetParam()) {
    restarted = std::make_unique<Network>(loop, options());
    loop.setIoSource(restarted.get());
    client = restarted.get();
  }
  Outcome rest = fetch(*client);
  ASSERT_EQ(rest.completions, 1) << rest.error;
  EXPECT_EQ(hashFile(target()), served);
  EXPECT_EQ(server->answersTo(kPath, 2), (std::vector<std::string>{"200", "206"}));
  EXPECT_EQ(last->progress().resumedFrom, kCut);
  EXPECT_EQ(rest.lastTotal, static_cast<std::int64_t>(kSize)) << "the bar runs over the whole file";
  EXPECT_FALSE(rest.progressWentBack);
  EXPECT_EQ(folderNames(folder()), std::vector<std::string>{"f.zip.dl1"}) << "part file and validator gone";
  loop.setIoSource(&net);
}

INSTANTIATE_TEST_SUITE_P(Resume, ContinuedAfter, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "a_restart" : "the_same_run"); });

// What happens between a cut and the next try, and what that try must do.
struct Continuation {
  const char* name;
  std::function<void(ResumeTest&)> between;
  const char* query;    // on the next try's address (a fault for that request)
  const char* failure;  // the next try's failure; nullptr: it completes
  bool kept;            // after that failure, the part file stays as it was
  const char* answer;   // the server's status to the next try
};

class Continuations : public ResumeTest, public ::testing::WithParamInterface<Continuation> {
 public:
  using ResumeTest::part;
  using ResumeTest::served;
  using ResumeTest::servedDate;
  using ResumeTest::validator;
  fs::path servedFile() const { return root() / "korvane" / "f.zip"; }
};

TEST_P(Continuations, WhatCannotBeContinuedStartsOver) {
  const Continuation& c = GetParam();
  serve({"--fault", kPath + "=cut:" + std::to_string(kCut) + "@1"});
  ASSERT_EQ(fetch(net).failures, 1);
  c.between(*this);
  const std::string heldValidator = readFile(validator()).value_or("");
  const std::uintmax_t held = fs::exists(part()) ? fs::file_size(part()) : 0;

  Outcome next = fetch(net, c.query);
  EXPECT_EQ(server->answersTo(kPath, 2).back(), c.answer);
  if (!c.failure) {
    ASSERT_EQ(next.completions, 1) << next.error;
    EXPECT_EQ(hashFile(target()), served) << "the file as the server holds it now, never a mix";
    EXPECT_EQ(folderNames(folder()), std::vector<std::string>{"f.zip.dl1"});
    return;
  }
  ASSERT_EQ(next.failures, 1);
  EXPECT_NE(next.error.find(c.failure), std::string::npos) << next.error;
  if (c.kept) {
    EXPECT_EQ(fs::file_size(part()), held);
    EXPECT_EQ(readFile(validator()).value_or(""), heldValidator);
  } else {
    EXPECT_EQ(folderNames(folder()), std::vector<std::string>{}) << "nothing of it is continued";
  }
  // And the try after that completes: continued when kept, from zero otherwise.
  Outcome after = fetch(net);
  ASSERT_EQ(after.completions, 1) << after.error;
  EXPECT_EQ(hashFile(target()), served);
  EXPECT_EQ(server->answersTo(kPath, 3).back(), c.kept ? "206" : "200");
}

INSTANTIATE_TEST_SUITE_P(
    Resume, Continuations,
    ::testing::Values(
        Continuation{"nothing_between", [](ResumeTest&) {}, "", nullptr, false, "206"},
        Continuation{"file_changed_on_the_server",
                     [](ResumeTest& test) {
                       auto& c = static_cast<Continuations&>(test);
                       c.served = writePatternFile(c.servedFile(), kSize, 2);
                     },
                     "", nullptr, false, "200"},
        Continuation{"no_validator_kept",
                     [](ResumeTest& test) { fs::remove(static_cast<Continuations&>(test).validator()); }, "", nullptr,
                     false, "200"},
        // The whole file asked for again at once is answered the same 206: that fails.
        Continuation{"answered_with_another_range", [](ResumeTest&) {}, "?fault=status:206", "HTTP 206", false, "206"},
        Continuation{"last_byte_held_differs",
                     [](ResumeTest& test) {
                       auto& c = static_cast<Continuations&>(test);
                       std::string bytes = readFile(c.part()).value();
                       bytes.back() = static_cast<char>(bytes.back() ^ 0x5a);
                       writeFile(c.part(), bytes);
                     },
                     "", "does not match", false, "206"},
        Continuation{"held_longer_than_the_file",
                     [](ResumeTest& test) {
                       auto& c = static_cast<Continuations&>(test);
                       writeFile(c.part(), std::string(kSize + 10, 'x'));
                       writeFile(c.validator(), c.servedDate() + "\n");
                     },
                     "", "HTTP 416", false, "416"},
        Continuation{"an_error_answer", [](ResumeTest&) {}, "?fault=status:503", "HTTP 503", true, "503"}),
    [](const auto& p) { return std::string(p.param.name); });

// A server that ignores If-Range answers the range of whatever version it holds: a 206
// without the part file's own validator is not written, the part file is emptied and the
// same transfer fetches the whole file.
struct IgnoredIfRange {
  const char* name;
  const char* fault;  // the server's answers to the next try
  bool changed;       // the file changed on the server after the cut
  bool sameLastByte;  // changed, but the last byte held is the same (its check passes)
  bool dateHeld;      // the part file holds the file's Last-Modified, not its ETag
  const char* why;    // in the trace line
};

class IgnoredIfRanges : public ResumeTest, public ::testing::WithParamInterface<IgnoredIfRange> {};

TEST_P(IgnoredIfRanges, ARangeWithoutThePartFilesValidatorIsFetchedWholeInTheSameTransfer) {
  const IgnoredIfRange& c = GetParam();
  serve({"--fault", kPath + "=cut:" + std::to_string(kCut) + "@1"});
  ASSERT_EQ(fetch(net).failures, 1);
  ASSERT_EQ(fs::file_size(part()), static_cast<std::uintmax_t>(kCut));
  if (c.dateHeld) writeFile(validator(), servedDate() + "\n");
  const fs::path file = root() / "korvane" / "f.zip";
  if (c.changed) served = writePatternFile(file, kSize, 2);
  if (c.sameLastByte) {
    std::string bytes = readFile(file).value();
    bytes[kCut - 1] = readFile(part()).value().back();
    writeFile(file, bytes);
    served = hashFile(file);
  }

  std::vector<std::string> traced;
  Network::Options o = options();
  o.trace = [&](const std::string& line) { traced.push_back(line); };
  Network client(loop, o);
  loop.setIoSource(&client);
  Outcome got = fetch(client, std::string("?fault=") + c.fault);
  loop.setIoSource(&net);
  ASSERT_EQ(got.completions, 1) << got.error;
  EXPECT_EQ(got.failures, 0);
  EXPECT_EQ(hashFile(target()), served) << "the server's version, byte for byte, never a mix";
  EXPECT_EQ(server->answersTo(kPath, 3), (std::vector<std::string>{"200", "206", "200"}));
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("discarded the part file " + part().string()), std::string::npos) << traced[0];
  EXPECT_NE(traced[0].find(c.why), std::string::npos) << traced[0];
  EXPECT_EQ(last->progress().resumedFrom, 0);
  EXPECT_EQ(got.lastLoaded, static_cast<std::int64_t>(kSize));
  EXPECT_EQ(got.lastTotal, static_cast<std::int64_t>(kSize));
  EXPECT_FALSE(got.progressWentBack) << "nothing of the refused answer was shown";
  EXPECT_EQ(folderNames(folder()), std::vector<std::string>{"f.zip.dl1"});
}

INSTANTIATE_TEST_SUITE_P(Resume, IgnoredIfRanges,
                         ::testing::Values(IgnoredIfRange{"changed_without_validators", "ignore-if-range:bare", true,
                                                          false, false, "without a strong ETag"},
                                           IgnoredIfRange{"changed_without_validators_same_last_byte",
                                                          "ignore-if-range:bare", true, true, false,
                                                          "without a strong ETag"},
                                           IgnoredIfRange{"changed_with_a_weak_etag", "ignore-if-range:weak", true,
                                                          false, false, "without a strong ETag"},
                                           IgnoredIfRange{"changed_with_its_new_etag", "ignore-if-range", true, false,
                                                          false, "another version"},
                                           IgnoredIfRange{"unchanged_without_validators", "ignore-if-range:bare", false,
                                                          false, false, "without a strong ETag"},
                                           IgnoredIfRange{"date_held_without_validators", "ignore-if-range:bare", false,
                                                          false, true, "without a Last-Modified"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A weak ETag beside a part file never asks for a range: the file is fetched whole.
TEST_F(ResumeTest, AWeakValidatorHeldIsNotContinued) {
  serve({"--fault", kPath + "=cut:" + std::to_string(kCut) + "@1"});
  ASSERT_EQ(fetch(net).failures, 1);
  writeFile(validator(), "W/" + readFile(validator()).value_or(""));
  Outcome got = fetch(net, "?fault=ignore-if-range:weak");
  ASSERT_EQ(got.completions, 1) << got.error;
  EXPECT_EQ(hashFile(target()), served);
  EXPECT_EQ(server->answersTo(kPath, 2), (std::vector<std::string>{"200", "200"}));
}

TEST_F(ResumeTest, BytesOfAnAnswerWithoutAValidatorAreNotKept) {
  serve();
  Outcome cut;
  net.get(server->url("/?fault=cut:1"), target().string(), cut.stream(), resumable());  // a text: no ETag, no date
  settle();
  ASSERT_EQ(cut.failures, 1);
  EXPECT_EQ(folderNames(folder()), std::vector<std::string>{}) << "they could never be continued";
}

TEST_F(ResumeTest, ASecondDownloadWhileTheFirstWritesThePartFileStartsFresh) {
  serve({"--fault", kPath + "=delay:300"});
  Outcome a, b;
  const fs::path second = folder() / "f.zip.dl2";
  net.get(server->url(kPath), target().string(), a.stream(), resumable());
  net.get(server->url(kPath), second.string(), b.stream(), resumable());
  EXPECT_TRUE(fs::exists(part()));
  EXPECT_EQ(partFilesOf(second).size(), 1u) << "a fresh part file of its own";
  settle();
  ASSERT_EQ(a.completions, 1) << a.error;
  ASSERT_EQ(b.completions, 1) << b.error;
  EXPECT_EQ(hashFile(target()), served);
  EXPECT_EQ(hashFile(second), served);
  EXPECT_EQ(folderNames(folder()), (std::vector<std::string>{"f.zip.dl1", "f.zip.dl2"}));
}

TEST_F(ResumeTest, LinksAtThePartFileNameAreNeverWrittenThrough) {
  serve();
  const fs::path outside = tmp / "outside.txt";
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    writeFile(outside, "outside");
    fs::create_directories(folder());
    if (hard) fs::create_hard_link(outside, part());
    else fs::create_symlink(outside, part());
    Outcome o = fetch(net);
    ASSERT_EQ(o.completions, 1) << o.error;
    EXPECT_EQ(hashFile(target()), served) << "through a fresh part file of its own";
    EXPECT_EQ(readFile(outside), "outside");
    EXPECT_EQ(folderNames(folder()), (std::vector<std::string>{"f.zip.dl1", "f.zip.part"}))
        << "the planted link is not ours to remove";
    fs::remove_all(folder());
  }
}

TEST_F(ResumeTest, TheAnnouncedSizeIsAskedAboutBeforeAnyByteIsWritten) {
  // The first request is refused before writing, the second is cut.
  serve({"--fault", kPath + "=cut:" + std::to_string(kCut) + "@2"});
  std::vector<std::int64_t> asked;
  bool room = false;
  GetOptions o = resumable();
  o.beforeWriting = [&](std::int64_t bytes, std::string& why) {
    asked.push_back(bytes);
    if (!room) why = "no room for it";
    return room;
  };
  Outcome refused = fetch(net, "", o);
  ASSERT_EQ(refused.failures, 1);
  EXPECT_EQ(refused.error, "no room for it");
  EXPECT_EQ(folderNames(folder()), std::vector<std::string>{}) << "nothing written";

  room = true;
  EXPECT_EQ(fetch(net, "", o).failures, 1);  // cut
  EXPECT_EQ(fs::file_size(part()), static_cast<std::uintmax_t>(kCut));
  room = false;
  Outcome continuation = fetch(net, "", o);
  ASSERT_EQ(continuation.failures, 1);
  EXPECT_EQ(fs::file_size(part()), static_cast<std::uintmax_t>(kCut)) << "what is held stays";
  room = true;
  ASSERT_EQ(fetch(net, "", o).completions, 1);
  EXPECT_EQ(hashFile(target()), served);
  const auto rest = static_cast<std::int64_t>(kSize) - kCut;
  EXPECT_EQ(asked, (std::vector<std::int64_t>{kSize, kSize, rest, rest})) << "only the bytes still to come";

  // A download to a fresh part file is asked the same, and leaves nothing when refused.
  room = false;
  GetOptions fresh;
  fresh.beforeWriting = o.beforeWriting;
  fs::remove_all(folder());
  EXPECT_EQ(fetch(net, "", fresh).failures, 1);
  EXPECT_EQ(folderNames(folder()), std::vector<std::string>{});
}

TEST_F(ResumeTest, AStalledStreamFailsAtTheStallLimitKeepingWhatCame) {
  // The limit is the landed 30 s; a short one here (curl measures it on the socket, in real
  // time, so the virtual clock cannot stand in).
  net.setStallTimeoutMs(1000);
  serve({"--fault", kPath + "=stall@1"});
  Outcome stalled = fetch(net);
  ASSERT_EQ(stalled.failures, 1);
  EXPECT_NE(stalled.error.find("timed out"), std::string::npos) << stalled.error;
  EXPECT_EQ(fs::file_size(part()), 16u) << "the bytes sent before the stall";
  Outcome rest = fetch(net);
  ASSERT_EQ(rest.completions, 1) << rest.error;
  EXPECT_EQ(hashFile(target()), served);
  EXPECT_EQ(server->answersTo(kPath, 2), (std::vector<std::string>{"200", "206"}));
}

TEST_F(ResumeTest, AnAppThatEndsMidDownloadKeepsThePartFile) {
  serve({"--fault", kPath + "=stall@2"});
  std::int64_t expected = 16;  // each stalled answer sends 16 bytes of its body
  for (bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "network destroyed" : "transfer cancelled");
    auto client = std::make_unique<Network>(loop, options());
    loop.setIoSource(client.get());
    Outcome o;
    auto t = client->get(server->url(kPath), target().string(), o.stream(), resumable());
    ASSERT_TRUE(pumpUntil([&] { return t->progress().bytesLoaded == expected; })) << "the first bytes never came";
    if (destroyed) client.reset();
    else t->cancel();
    loop.setIoSource(&net);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(part())), expected);
    EXPECT_TRUE(fs::exists(validator()));
    EXPECT_EQ(o.callbacks(), 0);
    expected += 15;  // the next one sends the last byte held again, and 15 more
  }
  ASSERT_EQ(fetch(net).completions, 1);
  EXPECT_EQ(hashFile(target()), served);
}

}  // namespace
}  // namespace kh::test
