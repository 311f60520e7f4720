// Free space of app storage, on a real small file system (a 48 MiB tmpfs, root only): a
// package whose announced size, or whose unpacked size from the archive's directory, does
// not fit with a margin of max(16 MiB, 10 %) is the download failure (the row's message, or
// the panel's failure text for a start-up package), with nothing written and nothing
// installed touched.
#include <algorithm>

#include "content/content_texts.h"
#include "content_fixture.h"
#include "support/isolation.h"
#include "support/sample_bytes.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class FreeSpaceTest : public ContentTest {
 protected:
  FreeSpaceTest() : small(storage(), 48 * kMiB) {}
  ~FreeSpaceTest() override {
    // Off the small file system before it goes.
    content.reset();
    shell.reset();
    platform.reset();
    server.reset();
  }
  void SetUp() override {
    if (!small.ok()) GTEST_SKIP() << small.why();
  }
  // A lesson package of olum f2 holding `bytes` that do not compress (stored as they are).
  void servePackage(const std::string& path, const std::string& top, std::uint64_t bytes, unsigned seed = 1) {
    writeZip(served(path), {{top + "/", ""}, {top + "/o_f2_a1.kmv", randomBytes(bytes, seed), false, true}});
  }
  // The files in app storage (the folders a download makes for its book do not count).
  std::vector<std::string> storageFiles() const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(storage()))
      if (!e.is_directory()) out.push_back(fs::relative(e.path(), storage()).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  SmallFilesystem small;
};

TEST_F(FreeSpaceTest, ALessonThatDoesNotFitIsTheDownloadFailure) {
  // 34 MiB announced: with its 16 MiB margin more than the 48 MiB there are.
  servePackage("korvane/zir04/olum/f2.zip", "f2", 34 * kMiB);
  serve();
  makeApp();
  enter("PLANET5");
  const auto before = storageFiles();
  tap("dl_412");
  settle();
  expectFailedRow("412");
  EXPECT_TRUE(platform->log.contains("An error occured: not enough free space for the package f2.zip"));
  EXPECT_EQ(storageFiles(), before) << "nothing written";
}

TEST_F(FreeSpaceTest, ALessonThatWouldNotFitUnpackedTouchesNothingInstalled) {
  // An installed lesson, then a new version of it: 20 MiB fit as a download (with the
  // margin, 36 of 48 MiB), but not unpacked beside the zip (20 + 16 of the 28 left).
  servePackage("korvane/zir04/olum/f2.zip", "f2", 2 * kMiB, 1);
  serve();
  makeApp();
  enter("PLANET5");
  tap("dl_412");
  settle();
  ASSERT_TRUE(fs::exists(contentRoot("olum/f2/o_f2_a1.kmv")));
  const std::string installed = readBytes(contentRoot("olum/f2/o_f2_a1.kmv"));
  servePackage("korvane/zir04/olum/f2.zip", "f2", 20 * kMiB, 2);
  const auto before = storageFiles();

  content->downloads().downloadLesson(*findLesson(412));
  settle();
  expectFailedRow("412");
  EXPECT_TRUE(platform->log.contains("An error occured: not enough free space for unpacking f2.zip"));
  EXPECT_EQ(readBytes(contentRoot("olum/f2/o_f2_a1.kmv")), installed) << "the installed lesson as it was";
  EXPECT_EQ(storageFiles(), before) << "no zip, no staging folder";
}

TEST_F(FreeSpaceTest, AStartupPackageThatDoesNotFitShowsThePanelsFailureText) {
  writeZip(served("korvane/zir04/tashvigh.zip"),
           {{"tashvigh/", ""}, {"tashvigh/t1.kmv", randomBytes(34 * kMiB, 3), false, true}});
  serve();
  makeApp();
  enter("maina");
  content->startup().mainMenuStep();
  settle();
  ASSERT_TRUE(shown("content"));
  EXPECT_EQ(control("content_txt")->text, panelFailedText());
  EXPECT_TRUE(platform->log.contains("LOG ERROR: not enough free space for the package tashvigh.zip"));
  EXPECT_FALSE(fs::exists(contentRoot("tashvigh")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kh::test
