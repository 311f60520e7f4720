// The start-up packages on the main menu: the first start fetches tashvigh then tizer with
// the panel's texts, a failure shows the panel's failure text until the network changes,
// leftovers of a run that was cut off are resumed or dropped, and an archive without its
// top folder ends the chain instead of fetching again and again.
#include "content/content_texts.h"
#include "content_fixture.h"
#include "support/isolation.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

class StartupPackagesTest : public ContentTest {
 protected:
  void serveBoth() {
    serveSample("/korvane/zir04/tashvigh.zip");
    serveSample("/korvane/zir04/tizer.zip");
  }
  void enterMenu() {
    enter("maina");
    content->startup().mainMenuStep();
  }
  bool ready() const { return content->field("contentReady") == std::optional<std::string>("true"); }
  std::string panelText() const { return control("content_txt")->text; }
};

TEST_F(StartupPackagesTest, FirstStartFetchesTashvighThenTizer) {
  serveBoth();
  serve({"--fault", "/korvane/zir04/tashvigh.zip=delay:200"});
  makeApp();
  enterMenu();
  EXPECT_FALSE(ready());
  ASSERT_TRUE(shown("content"));
  EXPECT_EQ(panelText(), panelDownloadingText());
  EXPECT_FALSE(control("content_prog")->progressSource.expired()) << "the bar follows the download";
  settle();
  EXPECT_TRUE(ready());
  EXPECT_FALSE(shown("content"));
  for (int n = 1; n <= 19; ++n)
    EXPECT_TRUE(fs::is_regular_file(contentRoot("tashvigh/t" + std::to_string(n) + ".kmv"))) << n;
  EXPECT_TRUE(fs::is_directory(contentRoot("tizer")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
  // tashvigh was unpacked before tizer was fetched.
  const auto& lines = platform->log.lines();
  auto at = [&](const std::string& text) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_LT(at("DIR  ---> tashvigh/"), at("DIR  ---> tizer/"));
  EXPECT_EQ(logCount("The file is written."), 2);
  // The next entry has nothing to do.
  enterMenu();
  settle();
  EXPECT_EQ(logCount("The file is written."), 2);
  EXPECT_FALSE(shown("content"));
}

TEST_F(StartupPackagesTest, OfflineShowsTheFailureTextThenANetworkChangeFetches) {
  serveBoth();
  serve();
  makeApp();
  platform->net.setOnline(false);
  platform->loop.drain();
  enterMenu();
  settle();
  ASSERT_TRUE(shown("content"));
  EXPECT_EQ(panelText(), panelFailedText());
  EXPECT_TRUE(platform->log.contains("LOG ERROR: "));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
  platform->net.setOnline(true);  // the network-change event runs onNetworkChange
  settle();
  EXPECT_TRUE(ready());
  EXPECT_FALSE(shown("content"));
}

TEST_F(StartupPackagesTest, NetworkChangeListenerIsAttachedOnce) {
  serveBoth();
  serve();
  makeApp();
  platform->net.setOnline(false);
  platform->loop.drain();
  enterMenu();
  enterMenu();
  enterMenu();
  settle();
  platform->net.setOnline(true);
  settle();
  EXPECT_TRUE(ready());
  // One change, one tashvigh fetch (then its tizer).
  EXPECT_EQ(logCount("The file is written."), 2);
}

TEST_F(StartupPackagesTest, OnlyTheMissingPackageIsFetched) {
  serveBoth();
  serve();
  makeApp();
  fs::create_directories(contentRoot("tashvigh"));
  enterMenu();
  EXPECT_EQ(panelText(), panelDownloadingText());
  settle();
  EXPECT_TRUE(ready());
  EXPECT_EQ(logCount("The file is written."), 1);
  EXPECT_FALSE(platform->log.contains("DIR  ---> tashvigh/"));
}

TEST_F(StartupPackagesTest, BothInPlaceStartsNothing) {
  makeApp();  // no server: any fetch would fail and show the panel
  fs::create_directories(contentRoot("tashvigh"));
  fs::create_directories(contentRoot("tizer"));
  enterMenu();
  EXPECT_TRUE(ready());
  EXPECT_FALSE(shown("content"));
  settle();
  EXPECT_FALSE(shown("content"));
}

TEST_F(StartupPackagesTest, LeftoverZipsAreResumedOnePerEntry) {
  makeApp();  // no server
  fs::create_directories(contentRoot());
  fs::copy_file(fs::path(KAHKESHAN_SAMPLE_CONTENT) / "korvane/zir04/tashvigh.zip", contentRoot("tashvigh.zip"));
  fs::copy_file(fs::path(KAHKESHAN_SAMPLE_CONTENT) / "korvane/zir04/tizer.zip", contentRoot("tizer.zip"));
  enterMenu();
  settle();
  EXPECT_TRUE(fs::is_directory(contentRoot("tashvigh")));
  EXPECT_FALSE(fs::exists(contentRoot("tashvigh.zip")));
  EXPECT_TRUE(fs::exists(contentRoot("tizer.zip"))) << "one leftover per entry, tashvigh first";
  EXPECT_FALSE(ready());
  EXPECT_FALSE(shown("content")) << "a leftover waiting to be unpacked is not fetched";
  enterMenu();
  settle();
  EXPECT_TRUE(ready());
  EXPECT_EQ(logCount("The file is written."), 0);
}

TEST_F(StartupPackagesTest, ALeftoverThatCannotBeOpenedIsDeletedAndFetchedAgain) {
  serveBoth();
  serve();
  makeApp();
  fs::create_directories(contentRoot("tashvigh"));
  writeBytes(contentRoot("tizer.zip"), "PK\x03\x04 cut short while it was written");
  enterMenu();
  settle();
  EXPECT_TRUE(ready());
  EXPECT_EQ(logCount("The file is written."), 1);
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(StartupPackagesTest, AnArchiveWithoutItsTopFolderEndsTheChain) {
  serveSample("/korvane/zir04/tashvigh.zip");
  writeZip(served("korvane/zir04/tizer.zip"), {{"titles/", ""}, {"titles/a.kmv", "x"}});
  serve();
  makeApp();
  enterMenu();
  settle();
  EXPECT_TRUE(fs::is_directory(contentRoot("tashvigh")));
  EXPECT_FALSE(fs::exists(contentRoot("tizer")));
  EXPECT_FALSE(fs::exists(contentRoot("titles")));
  EXPECT_FALSE(ready());
  ASSERT_TRUE(shown("content"));
  EXPECT_EQ(panelText(), panelFailedText());
  EXPECT_EQ(logCount("The file is written."), 2) << "tizer was fetched once, not again and again";
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(StartupPackagesTest, BadArchivesShowTheFailureText) {
  writeEmptyZip(served("korvane/zir04/tashvigh.zip"));
  serve();
  makeApp();
  enterMenu();
  settle();
  EXPECT_EQ(panelText(), panelFailedText());
  EXPECT_TRUE(shown("content"));
  EXPECT_FALSE(fs::exists(contentRoot("tashvigh.zip")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(StartupPackagesTest, OnlyZipsInTheContentRootAreUnpacked) {
  makeApp();
  writeZip(storage("elsewhere/tizer.zip"), {{"tizer/", ""}});
  for (const char* zip : {"elsewhere/tizer.zip", "norvik/zir04/../../elsewhere/tizer.zip", "norvik/zir04/"})
    content->startup().unzipFile(zip);
  settle();
  EXPECT_EQ(logCount("refusing to unpack"), 3);
  EXPECT_TRUE(fs::exists(storage("elsewhere/tizer.zip")));
  EXPECT_FALSE(fs::exists(contentRoot("tizer")));
}

TEST_F(StartupPackagesTest, LeftoversOfACutOffRunAreSweptAtTheFirstStep) {
  makeApp();
  fs::create_directories(contentRoot("tashvigh"));
  fs::create_directories(contentRoot("tizer"));
  fs::create_directories(contentRoot(".staging-tizer.zip-AbC123/tree/tizer"));
  fs::create_directories(contentRoot("olum/.staging-f1.zip-XyZ789/tree/f1"));
  writeBytes(contentRoot("olum/f2.zip.dl4.part"), "part");
  writeBytes(contentRoot("olum/f2.zip.dl3"), "whole, never installed");
  // A missing lesson's part file and its validator stay, to be continued, and its zip stays
  // until its next download replaces it.
  writeBytes(contentRoot("olum/f3.zip.part"), "the start of f3.zip");
  writeBytes(contentRoot("olum/f3.zip.part.validator"), "\"1-2\"\n");
  writeBytes(contentRoot("olum/f3.zip"), "cut off before it was unpacked");
  // A lesson in place is never fetched again: its zip, and a part file with its validator,
  // would stay for ever.
  writeBytes(contentRoot("olum/f4/m1.kmv"), "a movie");
  writeBytes(contentRoot("olum/f4.zip"), "placed, not yet deleted");
  writeBytes(contentRoot("olum/f4.zip.part"), "the start of f4.zip");
  writeBytes(contentRoot("olum/f4.zip.part.validator"), "\"3-4\"\n");
  writeBytes(contentRoot("sher/sh_f10_a1.kmv"), "a poem");
  writeBytes(contentRoot("sher/sh_f10_a1.kmv.zip"), "placed, not yet deleted");
  enterMenu();
  EXPECT_EQ(leftovers(storage()),
            (std::vector<std::string>{"norvik/zir04/olum/f3.zip.part", "norvik/zir04/olum/f3.zip.part.validator"}));
  EXPECT_TRUE(fs::exists(contentRoot("olum/f3.zip")));
  EXPECT_FALSE(fs::exists(contentRoot("olum/f4.zip")));
  EXPECT_FALSE(fs::exists(contentRoot("sher/sh_f10_a1.kmv.zip")));
  EXPECT_EQ(readBytes(contentRoot("olum/f4/m1.kmv")), "a movie");
  EXPECT_EQ(readBytes(contentRoot("sher/sh_f10_a1.kmv")), "a poem");
  EXPECT_EQ(logCount("removed 2 download files and 4 files of lessons in place"), 1);
  EXPECT_TRUE(ready());
}

// The machine's own network change, for real (root only): in a network namespace of the
// test's own, whose loopback link is down, the server cannot be reached; the link comes up
// and the platform's network-change event fetches the packages, without a restart.
class StartupWithoutNetworkTest : public StartupPackagesTest {
 protected:
  void SetUp() override {
    if (!own.ok()) GTEST_SKIP() << own.why();
  }
  OwnNetwork own;
};

TEST_F(StartupWithoutNetworkTest, AFirstStartWithoutNetworkFetchesThePackagesWhenTheLinkComesUp) {
  serveBoth();
  serve();
  makeApp();
  std::string error;
  ASSERT_TRUE(platform->net.watchConnectivity(error)) << error;
  enterMenu();
  settle();
  ASSERT_TRUE(shown("content"));
  EXPECT_EQ(panelText(), panelFailedText());

  const std::size_t idle = platform->loop.pendingCount();
  ASSERT_TRUE(OwnNetwork::run("ip link set lo up"));
  ASSERT_TRUE(until([&] {
    platform->net.waitAndProcess(10);  // what the loop's wait does in the app
    return platform->loop.pendingCount() > idle;
  })) << "the change was never heard";
  platform->loop.advance(Network::kChangeMergeMs);  // one event for the change: onNetworkChange
  settle();
  EXPECT_TRUE(ready());
  EXPECT_FALSE(shown("content"));
  EXPECT_EQ(logCount("The file is written."), 2);
}

}  // namespace
}  // namespace kh::test
