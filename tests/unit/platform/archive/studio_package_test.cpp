// The studio's package and picture commands, run as the build runs them.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/archive/zip_install.h"
#include "platform/archive/zip_reader.h"
#include "support/temp_dir.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;
using kh::test::TempDir;

namespace {

// Runs the command through the shell and returns its status. Error text is dropped, since several
// tests provoke failures; callers put single quotes around their paths.
int studio(const std::string& args) {
  return kh::test::run(std::string("'") + KAHKESHAN_STUDIO_BIN + "' " + args + " 2>/dev/null");
}

// Keeps the archive's own order, so tests can check sorting as well as content. An archive that
// does not open fails the test here and gives an empty list.
std::vector<std::string> entryNames(const fs::path& zip) {
  kh::ZipError error;
  auto reader = kh::ZipReader::open(zip.string(), error);
  EXPECT_TRUE(reader) << error.reason;
  std::vector<std::string> names;
  if (reader)
    for (const auto& e : reader->entries()) names.push_back(e.name);
  return names;
}

}  // namespace

// The files are created out of order, with an empty folder among them. The list must come out
// sorted, with f2/ ahead of f2/o_f2_a1.kmv and no trace of the source path.
TEST(StudioPackage, FoldersComeBeforeTheirFilesSortedAndRelative) {
  TempDir dir("pkg");
  const fs::path src = dir / "src";
  fs::create_directories(src / "f2/sub");
  fs::create_directories(src / "empty");
  kh::test::writeWhole(src / "f2/o_f2_i1.kmv", "exercise");
  kh::test::writeWhole(src / "f2/o_f2_a1.kmv", "animation");
  kh::test::writeWhole(src / "f2/sub/z", "deep");
  kh::test::writeWhole(src / "a.txt", "top");
  // The folder out does not exist yet, so the command has to create it.
  ASSERT_EQ(studio("package --from '" + src.string() + "' --out '" + (dir / "out/p.zip").string() + "'"), 0);
  EXPECT_EQ(entryNames(dir / "out/p.zip"), (std::vector<std::string>{"a.txt", "empty/", "f2/", "f2/o_f2_a1.kmv",
                                                                     "f2/o_f2_i1.kmv", "f2/sub/", "f2/sub/z"}));
  EXPECT_FALSE(fs::exists(dir / "out/p.zip.part"));

  // Installed back, the tree is the source tree.
  kh::ZipInstallJob job(dir / "out/p.zip", dir / "back");
  ASSERT_TRUE(job.run().ok) << job.result().error.reason;
  // The tree holds names alone, so the loop below compares the contents too.
  EXPECT_EQ(kh::test::treeOf(dir / "back"), kh::test::treeOf(src));
  for (const auto& rel : kh::test::treeOf(src)) {
    // Folder names end in a slash in the tree and have no bytes to read.
    if (rel.back() != '/') {
      EXPECT_EQ(kh::test::readWhole(dir / "back" / rel), kh::test::readWhole(src / rel)) << rel;
    }
  }
}

TEST(StudioPackage, SameFolderGivesTheSameBytes) {
  TempDir dir("pkg");
  const fs::path src = dir / "src";
  fs::create_directories(src / "f1");
  kh::test::writeWhole(src / "f1/x.kmv", std::string(5000, 'x'));
  ASSERT_EQ(studio("package --from '" + src.string() + "' --out '" + (dir / "one.zip").string() + "'"), 0);
  // A different modification time must not change the archive.
  fs::last_write_time(src / "f1/x.kmv", fs::file_time_type::clock::now() - std::chrono::hours(50));
  ASSERT_EQ(studio("package --from '" + src.string() + "' --out '" + (dir / "two.zip").string() + "'"), 0);
  const std::string one = kh::test::readWhole(dir / "one.zip");
  // Two empty strings would also be equal, so the comparison needs this check first.
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(one, kh::test::readWhole(dir / "two.zip"));
}

// The empty folder src is a valid source: the command succeeds and writes an archive that opens
// and has no entries.
TEST(StudioPackage, EmptyFolderGivesAnEmptyArchive) {
  TempDir dir("pkg");
  fs::create_directories(dir / "src");
  ASSERT_EQ(studio("package --from '" + (dir / "src").string() + "' --out '" + (dir / "e.zip").string() + "'"), 0);
  ASSERT_TRUE(fs::exists(dir / "e.zip"));
  EXPECT_TRUE(entryNames(dir / "e.zip").empty());
}

// Three separate mistakes: a source that does not exist, no source at all, and an unknown option
// beside a source that does exist. None may leave the archive or its part file.
TEST(StudioPackage, BadArgumentsFailWithoutOutput) {
  TempDir dir("pkg");
  const std::string out = (dir / "p.zip").string();
  EXPECT_NE(studio("package --from '" + (dir / "missing").string() + "' --out '" + out + "'"), 0);
  EXPECT_NE(studio("package --out '" + out + "'"), 0);
  EXPECT_NE(studio("package --from '" + dir.path().string() + "' --bogus x --out '" + out + "'"), 0);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".part"));
}

TEST(StudioPicture, FormatBySuffixAndSize) {
  TempDir dir("pic");
  struct Case {
    std::string args;
    std::string file;
    int w, h;
  };
  // The first row passes no options and so fixes the default size; the others cover both JPEG
  // suffixes and PNG.
  const std::vector<Case> cases = {
      {"", "default.jpg", 1024, 768},
      {"--size 320x200 --label Hello", "small.png", 320, 200},
      {"--size 64x48 --style 3", "tiny.jpeg", 64, 48},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / c.file;
    ASSERT_EQ(studio("picture --out '" + p.string() + "' " + c.args), 0) << c.file;
    // Decoding the file proves it is a real picture and gives the true size, whatever its suffix
    // says.
    SDL_Surface* s = IMG_Load(p.c_str());
    ASSERT_NE(s, nullptr) << c.file << ": " << IMG_GetError();
    EXPECT_EQ(s->w, c.w) << c.file;
    EXPECT_EQ(s->h, c.h) << c.file;
    SDL_FreeSurface(s);
  }
  const std::string png = kh::test::readWhole(dir / "small.png");
  // The picture loader accepts either format, so the leading bytes are checked: a PNG has these
  // letters at offsets 1 to 3, and a JPEG begins with 0xFF.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The cast matters where char is signed, since 0xFF would otherwise compare as -1.
  EXPECT_EQ(static_cast<unsigned char>(kh::test::readWhole(dir / "default.jpg")[0]), 0xFFu);

  // A zero size, a size that is no number and a negative style must each be turned down before a
  // file is written.
  for (const std::string bad : {"--size 0x0", "--size big", "--style -1"})
    EXPECT_NE(studio("picture --out '" + (dir / "bad.png").string() + "' " + bad), 0) << bad;
  EXPECT_NE(studio("picture --out '" + (dir / "bad.gif").string() + "'"), 0);
  EXPECT_FALSE(fs::exists(dir / "bad.png"));
  EXPECT_FALSE(fs::exists(dir / "bad.gif"));
}
