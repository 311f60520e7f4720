// An app storage as the build before the typed rows and the shared package fetch left it,
// written here file by file in that build's layout: a lesson's resumable part file
// "<zip>.part" with the server's validator beside it ("<zip>.part.validator", one line), an
// install's staging folders ".staging-<zip name>-XXXXXX" with their "tree/" and "aside/"
// (an old item moved aside and never replaced), the download files of a run cut off
// ("<zip>.dl<n>", "<zip>.dl<n>.part-XXXXXX"), a start-up zip left in the content root and the
// zip, part file and validator of a lesson already in place. The content subsystem started
// on it sweeps and installs what that build would, and continues the part file with a range.
#include <sys/stat.h>

#include <cstdio>

#include "content_fixture.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// The validator the development server gives a served file: its strong ETag.
std::string entityTagOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::string();
  const auto ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                  static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  char buf[96];
  std::snprintf(buf, sizeof buf, "\"%llx-%llx-%llx\"", static_cast<unsigned long long>(st.st_size), ns,
                static_cast<unsigned long long>(st.st_ino));
  return buf;
}

using StorageFromEarlierBuildTest = ContentTest;

TEST_F(StorageFromEarlierBuildTest, IsSweptInstalledAndItsPartFileContinued) {
  const std::string lesson = "/korvane/zir04/olum/f2.zip";
  serveSample(lesson);
  serveSample("/korvane/zir04/tizer.zip");
  const std::string whole = readBytes(served(lesson.substr(1)));
  const std::size_t half = whole.size() / 2;

  // The part file of a cut download of lesson 412, and its validator.
  writeBytes(contentRoot("olum/f2.zip.part"), whole.substr(0, half));
  writeBytes(contentRoot("olum/f2.zip.part.validator"), entityTagOf(served(lesson.substr(1))) + "\n");
  // An install killed while unpacking farsi/f3, after moving the old f2 aside.
  writeBytes(contentRoot("farsi/.staging-f3.zip-Ab12Cd/tree/f3/ns_f3_a1.kmv"), "half");
  writeBytes(contentRoot("farsi/.staging-f3.zip-Ab12Cd/aside/f2/ns_f2_a1.kmv"), "the old f2");
  // One killed in the content root before anything was moved.
  fs::create_directories(contentRoot(".staging-tizer.zip-Zz9Yy8/tree/tizer"));
  fs::create_directories(contentRoot(".staging-tizer.zip-Zz9Yy8/aside"));
  // The download files of a run cut off.
  writeBytes(contentRoot("olum/f1.zip.dl3"), "finished, never installed");
  writeBytes(contentRoot("qoran/f1.zip.dl1.part-Ab12Cd"), "a fresh part file");
  // The start-up zip left by an unpack that was cut off, in the content root.
  fs::copy_file(fs::path(KAHKESHAN_SAMPLE_CONTENT) / "korvane/zir04/tashvigh.zip", contentRoot("tashvigh.zip"));
  // A lesson in place whose zip, part file and validator were never deleted.
  writeBytes(contentRoot("olum/f3/o_f3_a1.kmv"), "movie");
  writeBytes(contentRoot("olum/f3.zip"), "the zip of a lesson in place");
  writeBytes(contentRoot("olum/f3.zip.part"), "part");
  writeBytes(contentRoot("olum/f3.zip.part.validator"), "\"1-2-3\"\n");
  // A zip of a lesson not in place stays until its next download replaces it.
  writeBytes(contentRoot("dikte/f1.zip"), "a zip of a missing lesson");

  serve();
  makeApp();
  enter("maina");
  content->startup().mainMenuStep();
  settle();
  EXPECT_TRUE(
      platform->log.contains("swept 2 staging folders, restored 1 items, removed 2 download files and 3 "
                             "files of lessons in place"));
  EXPECT_EQ(readBytes(contentRoot("farsi/f2/ns_f2_a1.kmv")), "the old f2") << "put back";
  EXPECT_FALSE(fs::exists(contentRoot("farsi/f3")));
  EXPECT_TRUE(fs::is_directory(contentRoot("olum/f3")));
  EXPECT_TRUE(fs::exists(contentRoot("dikte/f1.zip")));
  // The start-up zip in place is unpacked and goes; the chain then fetches tizer.
  EXPECT_TRUE(fs::is_regular_file(contentRoot("tashvigh/t1.kmv")));
  EXPECT_FALSE(fs::exists(contentRoot("tashvigh.zip")));
  EXPECT_EQ(content->field("contentReady"), std::optional<std::string>("true"));
  const std::vector<std::string> kept = {"norvik/zir04/olum/f2.zip.part", "norvik/zir04/olum/f2.zip.part.validator"};
  EXPECT_EQ(leftovers(storage()), kept) << "the part file stays, to be continued";

  enter("PLANET5");
  EXPECT_TRUE(shown("dl_412"));
  EXPECT_FALSE(shown("dl_413"));
  tap("dl_412");
  settle();
  EXPECT_EQ(server->answersTo(lesson, 1), std::vector<std::string>{"206"}) << "a range of the rest only";
  EXPECT_TRUE(platform->log.contains("resumed f2.zip from byte " + std::to_string(half)));
  EXPECT_EQ(readBytes(contentRoot("olum/f2/o_f2_a1.kmv")).empty(), false);
  EXPECT_FALSE(shown("dl_412"));
  EXPECT_FALSE(shown("prog_412"));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kh::test
