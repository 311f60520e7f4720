// Lesson packages from the tap to Present: the probe, the row while the package streams,
// the install into the package folder, the two messages for 3000 ms, packages that cannot
// be installed, several lessons at once and two downloads of one lesson.
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

#include "content/content_texts.h"
#include "content_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

class LessonDownloadsTest : public ContentTest {
 protected:
  // kept: what may stay behind (the part file of a cut download, to be continued).
  void expectMissingAndClean(const std::string& dl, const std::string& presence,
                             const std::vector<std::string>& kept = {}) {
    EXPECT_TRUE(shown(dl));
    EXPECT_FALSE(shown("prog_" + dl.substr(3)));
    EXPECT_FALSE(fs::exists(contentRoot(presence))) << presence;
    EXPECT_EQ(leftovers(storage()), kept);
  }
  void expectMessage(const std::string& text) {
    ASSERT_TRUE(shown("msg_box"));
    EXPECT_EQ(control("msg_txt")->text, text);
  }
};

TEST_F(LessonDownloadsTest, TapToPresentThenTheTileOpensTheLesson) {
  serveSample("/korvane/zir04/olum/f2.zip");
  // The probe answers late, so the row is seen while it probes.
  serve({"--fault", "/korvane/zir04/olum/f2.zip=delay:300", "--fault", "/=delay:300"});
  makeApp();
  enter("PLANET5");
  tap("dl_412");
  // Probing looks like Missing; then the bar follows the running download.
  EXPECT_TRUE(shown("dl_412"));
  ASSERT_TRUE(until([&] { return shown("prog_412"); }));
  EXPECT_FALSE(shown("dl_412"));
  EXPECT_FALSE(control("prog_412")->child("prog")->progressSource.expired());
  tap("o_f2");
  EXPECT_EQ(platform->timeline.currentLabel(), "PLANET5") << "a downloading lesson does not open";
  settle();
  EXPECT_FALSE(shown("prog_412"));
  EXPECT_FALSE(shown("dl_412"));
  EXPECT_TRUE(fs::is_directory(contentRoot("olum/f2")));
  EXPECT_TRUE(fs::exists(contentRoot("olum/f2/o_f2_a1.kmv")));
  EXPECT_FALSE(fs::exists(contentRoot("olum/f2.zip")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
  EXPECT_TRUE(platform->log.contains("The file is written."));
  EXPECT_TRUE(platform->log.contains("DIR  ---> f2/"));
  EXPECT_TRUE(platform->log.contains("FILE ---> f2/o_f2_a1.kmv ("));
  tap("o_f2");
  EXPECT_EQ(platform->timeline.currentLabel(), "p5_2");
}

TEST_F(LessonDownloadsTest, PoemAndSingleMovieLessonsCreateTheirFolders) {
  serveSample("/korvane/zir04/olum/sher/sh_olum1.kmv.zip");
  serveSample("/korvane/zir04/littlefox/lf_f3_a1.kmv.zip");
  serve();
  makeApp();
  enter("PLANET5");
  tap("dl_4115");
  settle();
  EXPECT_TRUE(fs::is_regular_file(contentRoot("olum/sher/sh_olum1.kmv")));
  EXPECT_FALSE(shown("dl_4115"));
  enter("PLANET8");
  tap("dl_483");
  settle();
  EXPECT_TRUE(fs::is_regular_file(contentRoot("littlefox/lf_f3_a1.kmv")));
  enter("PLANET8");
  EXPECT_FALSE(shown("dl_483"));
  tap("lf_f3");
  EXPECT_EQ(platform->timeline.currentLabel(), "p8_3");
}

TEST_F(LessonDownloadsTest, UnreachableServerShowsTheMessageFor3000Ms) {
  makeApp();  // no server
  enter("PLANET2");
  tap("dl_4310");
  settle();
  expectMessage(unreachableText());
  EXPECT_TRUE(shown("dl_4310"));
  EXPECT_FALSE(shown("prog_4310"));
  platform->loop.advance(2999);
  EXPECT_TRUE(shown("msg_box"));
  platform->loop.advance(1);
  EXPECT_FALSE(shown("msg_box"));
  EXPECT_EQ(control("msg_txt")->text, "");
  // A further tap probes again.
  tap("dl_4310");
  settle();
  expectMessage(unreachableText());
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(LessonDownloadsTest, ASecondMessageIsHiddenByTheFirstOnesDelay) {
  makeApp();
  enter("PLANET2");
  content->messages().showFor(unreachableText());
  platform->loop.advance(1000);
  content->messages().showFor(downloadFailedText());
  expectMessage(downloadFailedText());
  platform->loop.advance(2000);
  EXPECT_FALSE(shown("msg_box")) << "the first message's 3000 ms hide is not cancelled";
  content->messages().showMsg("x", true);
  platform->loop.advance(1000);  // the second one's hide
  EXPECT_FALSE(shown("msg_box"));
}

// A failed download installs nothing; one cut after some bytes keeps them in the package's
// part file, with the server's validator, for the next tap to continue. A server that
// sends nothing fails at the stall limit (30 s; a short one here) instead of leaving the
// row downloading for ever.
TEST_F(LessonDownloadsTest, FailedDownloadWritesNothingAndShowsTheFailure) {
  serveSample("/korvane/zir04/dikte/f1.zip");
  serveSample("/korvane/zir04/dikte/f2.zip");
  serveSample("/korvane/zir04/dikte/f3.zip");
  serve({"--fault", "/korvane/zir04/dikte/f1.zip=status:500", "--fault", "/korvane/zir04/dikte/f2.zip=cut:40",
         "--fault", "/korvane/zir04/dikte/f3.zip=delay:10000"});
  makeApp();
  platform->net.setStallTimeoutMs(1000);
  enter("PLANET4");
  for (const char* dl : {"dl_451", "dl_452", "dl_453"}) {
    SCOPED_TRACE(dl);
    tap(dl);
    settle();
    expectMessage(downloadFailedText());
    EXPECT_TRUE(platform->log.contains("An error occured: "));
    platform->loop.advance(3000);
    EXPECT_FALSE(shown("msg_box"));
  }
  const std::vector<std::string> kept = {"norvik/zir04/dikte/f2.zip.part", "norvik/zir04/dikte/f2.zip.part.validator"};
  expectMissingAndClean("dl_451", "dikte/f1", kept);
  expectMissingAndClean("dl_452", "dikte/f2", kept);
  expectMissingAndClean("dl_453", "dikte/f3", kept);
  EXPECT_TRUE(platform->log.contains("An error occured: timed out")) << "the stalled one";
  EXPECT_EQ(fs::file_size(contentRoot("dikte/f2.zip.part")), 40u);
  EXPECT_FALSE(fs::exists(contentRoot("dikte/f1.zip")));
}

// A package that arrives whole but cannot be installed: nothing of it stays, the row is
// Missing again with the download failure message.
struct BadPackage {
  const char* what;
  std::function<void(const fs::path&)> make;
};

class BadPackages : public LessonDownloadsTest, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(BadPackages, LeaveTheRowMissingAndNothingOnDisk) {
  GetParam().make(served("korvane/zir04/ejtemai/f5.zip"));
  // The probe answers late, so the row is seen while the second tap's probe runs.
  serve({"--fault", "/=delay:300"});
  makeApp();
  enter("PLANET7");
  tap("dl_425");
  settle();
  expectMessage(downloadFailedText());
  expectMissingAndClean("dl_425", "ejtemai/f5");
  EXPECT_FALSE(fs::exists(contentRoot("ejtemai/f5.zip")));
  EXPECT_TRUE(platform->log.contains("An error occured: "));
  // A new tap starts over.
  tap("dl_425");
  EXPECT_TRUE(shown("dl_425"));
  settle();
}

INSTANTIATE_TEST_SUITE_P(
    Content, BadPackages,
    ::testing::Values(BadPackage{"not_a_zip", [](const fs::path& p) { writeBytes(p, std::string(5000, 'x')); }},
                      BadPackage{
                          "truncated",
                          [](const fs::path& p) {
                            writeZip(p, {{"f5/", ""}, {"f5/a.kmv", std::string(20000, 'a') + "tail", false, true}});
                            std::string bytes = readBytes(p);
                            writeBytes(p, bytes.substr(0, bytes.size() / 2));
                          }},
                      BadPackage{"no_entries", [](const fs::path& p) { writeEmptyZip(p); }},
                      BadPackage{"without_its_lesson_folder",
                                 [](const fs::path& p) {
                                   writeZip(p, {{"f6/", ""}, {"f6/a.kmv", "x"}});
                                 }},
                      BadPackage{"only_unsafe_entries",
                                 [](const fs::path& p) {
                                   writeZip(p, {{"../f5/a.kmv", "x"}, {"/f5/b.kmv", "y"}});
                                 }}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(LessonDownloadsTest, UnsafeEntriesAreCountedNeverWritten) {
  writeZip(served("korvane/zir04/farsi/f3.zip"), {{"f3/", ""},
                                                  {"../escaped.kmv", "a"},
                                                  {"/tmp/absolute.kmv", "b"},
                                                  {"f3\\..\\..\\back.kmv", "c"},
                                                  {"C:/drive.kmv", "d"},
                                                  {"f3/link", "/etc/passwd", true},
                                                  {"f3/../../up.kmv", "e"},
                                                  {"f3/ns_f3_a1.kmv", "movie"}});
  serve();
  makeApp();
  enter("PLANET2");
  tap("dl_433");
  settle();
  EXPECT_FALSE(shown("dl_433"));
  EXPECT_FALSE(shown("prog_433"));
  EXPECT_EQ(readBytes(contentRoot("farsi/f3/ns_f3_a1.kmv")), "movie");
  EXPECT_FALSE(fs::exists(contentRoot("farsi/f3/link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(contentRoot("farsi/f3/link"))));
  for (const char* p : {"escaped.kmv", "up.kmv", "farsi/escaped.kmv", "C:"})
    EXPECT_FALSE(fs::exists(contentRoot(p))) << p;
  EXPECT_FALSE(fs::exists(storage("norvik/escaped.kmv")));
  EXPECT_EQ(logCount("SKIPPED ---> "), 6);
  EXPECT_FALSE(fs::exists(contentRoot("farsi/f3.zip")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(LessonDownloadsTest, APackageInstallsOnlyItsOwnLessonNeverItsSiblings) {
  writeZip(served("korvane/zir04/farsi/f3.zip"), {{"f3/", ""},
                                                  {"f3/ns_f3_a1.kmv", "movie"},
                                                  {"f2/ns_f2_a1.kmv", "not this package's"},
                                                  {"f4/", ""},
                                                  {"f4/ns_f4_a1.kmv", "nor this"},
                                                  {"sh_f1_a1.kmv", "nor this"}});
  fs::create_directories(contentRoot("farsi/f2"));
  writeBytes(contentRoot("farsi/f2/ns_f2_a1.kmv"), "the installed sibling");
  serve();
  makeApp();
  enter("PLANET2");
  tap("dl_433");
  settle();
  EXPECT_FALSE(shown("dl_433"));
  EXPECT_EQ(readBytes(contentRoot("farsi/f3/ns_f3_a1.kmv")), "movie");
  EXPECT_EQ(readBytes(contentRoot("farsi/f2/ns_f2_a1.kmv")), "the installed sibling");
  EXPECT_FALSE(fs::exists(contentRoot("farsi/f4")));
  EXPECT_FALSE(fs::exists(contentRoot("farsi/sh_f1_a1.kmv")));
  EXPECT_EQ(logCount("(not part of this package)"), 4);
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(LessonDownloadsTest, AFullDiskWhileUnpackingLeavesNothing) {
  // 2 MiB of one byte: a tiny download that unpacks past the file-size limit below.
  writeZip(served("korvane/zir04/Riazi/f4.zip"), {{"f4/", ""}, {"f4/r_f4_a1.kmv", std::string(2 << 20, 'r')}});
  serve();
  makeApp();
  enter("PLANET6");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 512 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  tap("dl_444");
  settle();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  expectMessage(downloadFailedText());
  expectMissingAndClean("dl_444", "Riazi/f4");
  EXPECT_FALSE(fs::exists(contentRoot("Riazi/f4.zip")));
}

TEST_F(LessonDownloadsTest, SeveralLessonsAtOnce) {
  for (int n : {1, 2, 3}) serveSample("/korvane/zir04/qoran/f" + std::to_string(n) + ".zip");
  serveSample("/korvane/zir04/qoran/vozu.zip");
  serve();
  makeApp();
  enter("PLANET1");
  for (const char* dl : {"dl_461", "dl_462", "dl_463", "dl_4616"}) tap(dl);
  settle();
  for (const char* dl : {"dl_461", "dl_462", "dl_463", "dl_4616"}) EXPECT_FALSE(shown(dl)) << dl;
  for (const char* f : {"qoran/f1", "qoran/f2", "qoran/f3", "qoran/vozu"})
    EXPECT_TRUE(fs::is_directory(contentRoot(f))) << f;
  EXPECT_EQ(logCount("The file is written."), 4);
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
  tap("vozu");
  EXPECT_EQ(platform->timeline.currentLabel(), "p1_16");
}

TEST_F(LessonDownloadsTest, TwoTapsOnOneButtonInstallTwiceInTurn) {
  serveSample("/korvane/zir04/sher/sh_f2_a1.kmv.zip");
  // The probe answers late, so the first tap's probe still runs at the second tap.
  serve({"--fault", "/korvane/zir04/sher/sh_f2_a1.kmv.zip=delay:200", "--fault", "/=delay:300"});
  makeApp();
  enter("PLANET3");
  tap("dl_472");
  tap("dl_472");  // still probing: it looks Missing, so the second tap probes again
  // Each download streams into a file of its own: the first into the package's part file,
  // the second into a fresh one.
  const std::string stable = "norvik/zir04/sher/sh_f2_a1.kmv.zip.part";
  auto fresh = [&] {
    int n = 0;
    for (const std::string& f : leftovers(storage())) n += f.rfind("norvik/zir04/sher/sh_f2_a1.kmv.zip.dl", 0) == 0;
    return n;
  };
  ASSERT_TRUE(until([&] { return fresh() == 1 && fs::exists(storage(stable)); })) << "two part files";
  settle();
  EXPECT_EQ(logCount("The file is written."), 2);
  EXPECT_EQ(logCount("FILE ---> sh_f2_a1.kmv"), 2);
  EXPECT_FALSE(shown("dl_472"));
  EXPECT_FALSE(shown("prog_472"));
  EXPECT_TRUE(fs::is_regular_file(contentRoot("sher/sh_f2_a1.kmv")));
  EXPECT_FALSE(fs::exists(contentRoot("sher/sh_f2_a1.kmv.zip")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(LessonDownloadsTest, LeavingTheScreenDuringADownload) {
  serveSample("/korvane/zir04/olum/f1.zip");
  serve({"--fault", "/korvane/zir04/olum/f1.zip=delay:300"});
  makeApp();
  enter("PLANET5");
  tap("dl_411");
  ASSERT_TRUE(until([&] { return shown("prog_411"); }));
  enter("maina");
  enter("PLANET5");
  EXPECT_TRUE(shown("dl_411")) << "a running download is not shown after re-entry";
  EXPECT_FALSE(shown("prog_411"));
  settle();
  EXPECT_TRUE(shown("dl_411")) << "until the screen is entered again";
  EXPECT_TRUE(fs::is_directory(contentRoot("olum/f1")));
  enter("PLANET5");
  EXPECT_FALSE(shown("dl_411"));
  // Completion on another screen finds no rows and still installs.
  serveSample("/korvane/zir04/olum/f3.zip");
  tap("dl_413");
  enter("PLANET7");
  settle();
  EXPECT_TRUE(fs::is_directory(contentRoot("olum/f3")));
}

// A tile looks ready to open (its ready_<id> picture) exactly while its row is Present, from
// the presence paths on every entry and from the row's switches while the pupil watches.
TEST_F(LessonDownloadsTest, ATileLooksReadyExactlyWhileItsRowIsPresent) {
  serveSample("/korvane/zir04/olum/f2.zip");
  serveSample("/korvane/zir04/olum/f3.zip");
  serve({"--fault", "/korvane/zir04/olum/f2.zip=delay:300", "--fault", "/korvane/zir04/olum/f3.zip=status:500",
         "--fault", "/=delay:200"});
  std::filesystem::create_directories(contentRoot("olum/f1"));
  writeBytes(contentRoot("olum/sher/sh_olum2.kmv"), "movie");
  makeApp();
  auto ready = [&](int id) { return shown("ready_" + std::to_string(id)); };
  enter("PLANET5");
  EXPECT_TRUE(ready(411)) << "present on entry";
  EXPECT_TRUE(ready(4116)) << "a poem row too";
  EXPECT_FALSE(ready(412)) << "missing";
  EXPECT_FALSE(ready(4115));
  tap("dl_412");
  EXPECT_FALSE(ready(412)) << "probing";
  ASSERT_TRUE(until([&] { return shown("prog_412"); }));
  EXPECT_FALSE(ready(412)) << "downloading";
  // Entered again while it downloads: the row shows its download button and no ready look.
  enter("maina");
  enter("PLANET5");
  EXPECT_TRUE(ready(411)) << "set again on the new entry";
  EXPECT_TRUE(shown("dl_412"));
  EXPECT_FALSE(ready(412));
  settle();
  EXPECT_TRUE(fs::is_directory(contentRoot("olum/f2")));
  EXPECT_FALSE(ready(412)) << "its download button still stands until the next entry";
  enter("PLANET5");
  EXPECT_TRUE(ready(412));
  // Seen from the tap to the end on one visit: ready once Present; a failure leaves it Missing.
  tap("dl_413");
  settle();
  EXPECT_TRUE(shown("dl_413"));
  EXPECT_FALSE(ready(413)) << "failed";
  fs::remove_all(contentRoot("olum/f2"));
  serveSample("/korvane/zir04/olum/f2.zip");
  enter("PLANET5");
  EXPECT_FALSE(ready(412));
  tap("dl_412");
  settle();
  EXPECT_FALSE(shown("dl_412"));
  EXPECT_FALSE(shown("prog_412"));
  EXPECT_TRUE(ready(412)) << "present without leaving the screen";
}

// An install that throws on the worker ends on the screen as any package that cannot be
// installed: the row Missing with the download failure message, its bar gone.
TEST_F(LessonDownloadsTest, AThrowingInstallLeavesTheRowMissingWithTheFailure) {
  serveSample("/korvane/zir04/olum/f2.zip");
  serve();
  makeApp();
  content->installs().setEventHook([](const InstallEvent&) { throw std::runtime_error("disk on fire"); });
  enter("PLANET5");
  tap("dl_412");
  settle();
  expectFailedRow("412");
  EXPECT_FALSE(shown("ready_412"));
  EXPECT_DOUBLE_EQ(control("prog_412")->child("prog")->progressValue(), 0.0);
  EXPECT_EQ(logCount("LOG ERROR: a background job failed: disk on fire"), 1);
  expectMissingAndClean("dl_412", "olum/f2");
  EXPECT_EQ(content->installs().inFlight(), 0u);
}

TEST_F(LessonDownloadsTest, RefusesPackagePathsOutsideTheContentRoot) {
  serve();
  makeApp();
  enter("PLANET5");
  content->downloads().startDownload(server->url("/x.zip"), 411, "../..", "x.zip");
  content->downloads().startDownload(server->url("/x.zip"), 411, "olum", "../x.zip");
  settle();
  EXPECT_EQ(logCount("refusing a package path"), 2);
  EXPECT_TRUE(shown("dl_411"));
}

}  // namespace
}  // namespace kh::test
