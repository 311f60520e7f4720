// The sample content the build makes for the development server: every catalogue package
// at its server path, with the layout the app unpacks, plus start-up packages, banners and
// link pages. Every packaged movie is a real movie that the app's parser loads.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "build_settings.h"
#include "catalogue/catalogue.h"
#include "platform/archive/zip_reader.h"
#include "platform/movie/movie_parser.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = KAHKESHAN_SAMPLE_CONTENT;
const std::string kExt = KAHKESHAN_DEFAULT_MOVIE_EXT;

// A file that cannot be opened reads as an empty string, so a missing file shows up only through a
// check on the contents.
std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects the unpacked chunks of one entry in memory. A failed unpack is recorded without
// stopping the test, so the caller goes on with whatever bytes had arrived.
std::string entryBytes(kh::ZipReader& r, const kh::ZipEntry& e) {
  std::string out;
  kh::ZipError error;
  EXPECT_TRUE(r.unpack(
      e.index,
      [&](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
      },
      error))
      << e.name << ": " << error.reason;
  return out;
}

// The packaged movie parses; exercises and az items answer through two or three areas and
// report their time bands, other movies call evaluate nowhere.
void expectMovie(const std::string& entryName, const std::string& bytes, std::set<std::string>& seen) {
  std::string error;
  auto movie = kh::parseMovie(bytes, error);
  ASSERT_TRUE(movie) << entryName << ": " << error;
  EXPECT_GE(movie->frameCount, 60) << entryName;
  EXPECT_FALSE(movie->sounds.empty()) << entryName;
  // The extension is cut by length alone, so the name must already end in kExt. The folder stays
  // in the stem, as in "f2/o_f2_i1".
  const std::string stem = entryName.substr(0, entryName.size() - kExt.size());
  // The marks are looked for anywhere in the stem: "f2/o_f2_i1" and "f2/o_f2_az1" are graded,
  // while "f2/o_f2_a1" has neither mark and must not call evaluate.
  const bool graded = stem.find("_i") != std::string::npos || stem.find("_az") != std::string::npos;
  // A search with rfind from position 0 can match only at the start, which makes this a prefix
  // test.
  if (graded && stem.rfind("tashvigh/", 0) != 0) {
    EXPECT_GE(movie->areas.size(), 2u) << entryName;
    EXPECT_LE(movie->areas.size(), 3u) << entryName;
    EXPECT_EQ(movie->evaluateCalls(), 1) << entryName;
  } else {
    EXPECT_EQ(movie->evaluateCalls(), 0) << entryName;
  }
  // The key is the whole file, so insert reports false when an earlier movie had exactly the same
  // bytes, whatever its name.
  EXPECT_TRUE(seen.insert(bytes).second) << entryName << " is the same file as another movie";
  // A lesson movie speaks Persian to the pupil: its title names the item, its book and its
  // lesson, and no text shows an internal name such as "o_f2_i1".
  if (stem.rfind("tashvigh/", 0) == 0 || stem.rfind("tizer/", 0) == 0) return;
  std::string texts;
  // The newline closes each text, so the checks below match a text's end: a lesson number that
  // went on with another digit would not pass for the shorter one.
  for (const auto& shape : movie->shapes) texts += shape.text + "\n";
  // The search goes byte by byte, which is sound for Persian text because UTF-8 writes it with
  // bytes above the ASCII range. Digits and punctuation are not in the set and may appear.
  EXPECT_EQ(texts.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"), std::string::npos)
      << entryName << " shows a Latin text:\n"
      << texts;
  if (stem == "f2/o_f2_i1") {
    EXPECT_NE(texts.find("تمرین ۱\n"), std::string::npos) << texts;
    EXPECT_NE(texts.find("علوم - درس ۲\n"), std::string::npos) << texts;
  }
}

}  // namespace

TEST(SampleContent, EveryCataloguePackageIsServedWithItsLayout) {
  std::size_t movies = 0;
  // One set serves the whole catalogue, so a movie repeated in a different lesson's package is
  // caught too.
  std::set<std::string> seen;
  for (const auto& lesson : kh::lessons()) {
    SCOPED_TRACE(lesson.urlPath(kExt));
    // The server path starts with a slash, which has to go: joining an absolute path to kRoot
    // would discard kRoot.
    const fs::path zip = kRoot / lesson.urlPath(kExt).substr(1);
    // A failed ASSERT here ends the whole test, so the lessons after the first missing package are
    // not looked at.
    ASSERT_TRUE(fs::is_regular_file(zip));
    kh::ZipError error;
    auto reader = kh::ZipReader::open(zip.string(), error);
    ASSERT_TRUE(reader) << error.reason;
    const auto& es = reader->entries();
    ASSERT_FALSE(es.empty());
    for (const auto& e : es) EXPECT_TRUE(kh::isSafeEntryName(e.name)) << e.name;
    // These two kinds are packed as a folder with movies in it; every other kind is a package of
    // exactly one movie at the top level.
    const bool folderKind = lesson.kind == kh::LessonKind::LessonFolder || lesson.kind == kh::LessonKind::NamedQoran;
    if (folderKind) {
      const std::string top = lesson.lessonFolderName() + "/";
      // The folder's own entry must come first, because the loop below starts at index 1 and takes
      // all the rest for movies.
      EXPECT_EQ(es[0].name, top);
      EXPECT_TRUE(es[0].isDirectory);
      ASSERT_GE(es.size(), 2u) << "a lesson folder holds at least one movie";
      for (std::size_t i = 1; i < es.size(); ++i) {
        EXPECT_EQ(es[i].name.rfind(top, 0), 0u) << es[i].name;
        EXPECT_FALSE(es[i].isDirectory) << es[i].name;
        EXPECT_TRUE(es[i].name.ends_with(kExt)) << es[i].name;
        expectMovie(es[i].name, entryBytes(*reader, es[i]), seen);
        ++movies;
      }
    } else {
      ASSERT_EQ(es.size(), 1u);
      EXPECT_EQ(es[0].name, lesson.movieName() + kExt);
      // Unpacked into the package folder, the one file is the presence path.
      EXPECT_EQ(lesson.packageFolder() + "/" + es[0].name, lesson.presencePath(kExt));
      expectMovie(es[0].name, entryBytes(*reader, es[0]), seen);
      ++movies;
    }
  }
  // The total covers both layouts and counts movies, not packages or folder entries. A change to
  // the catalogue's items has to change this number as well.
  EXPECT_EQ(movies, 467u) << "every item of every lesson has its movie";
}

// Spot checks by lesson id: each listed name plus kExt must be among the package's entries.
// Further entries do not fail the test, since only the listed names are looked up.
TEST(SampleContent, PackagesHoldTheMoviesTheItemsOpen) {
  struct Case {
    int lesson;
    std::vector<std::string> names;  // without extension, below the package top
  };
  const std::vector<Case> cases = {
      {412, {"f2/o_f2_a1", "f2/o_f2_az1", "f2/o_f2_i1", "f2/o_f2_i2"}},
      {411, {"f1/o_f1_a1"}},
      {441, {"f1/r_f1_a5", "f1/r_f1_i13", "f1/r_f1_i24"}},
      {461, {"f1/q_f1_a1", "f1/q_f1_a2", "f1/q_f1_i1", "f1/q_f1_i2"}},
      {4616, {"vozu/vozu_a1"}},
      {4617, {"namaz/namaz_s_a1", "namaz/namaz_s_a2", "namaz/namaz_z_a1", "namaz/namaz_a_a1", "namaz/namaz_a_a2"}},
      {4219, {"f19/ej_f19_a1", "f19/ej_f19_i1"}},
  };
  for (const auto& c : cases) {
    const kh::Lesson* lesson = kh::findLesson(c.lesson);
    ASSERT_NE(lesson, nullptr);
    kh::ZipError error;
    auto reader = kh::ZipReader::open((kRoot / lesson->urlPath(kExt).substr(1)).string(), error);
    ASSERT_TRUE(reader) << error.reason;
    std::set<std::string> names;
    for (const auto& e : reader->entries()) names.insert(e.name);
    for (const auto& n : c.names) EXPECT_TRUE(names.count(n + kExt)) << c.lesson << ": " << n;
  }
  // Lessons without an a3 have none in their package.
  kh::ZipError error;
  auto q1 = kh::ZipReader::open((kRoot / "korvane/zir04/qoran/f1.zip").string(), error);
  ASSERT_TRUE(q1) << error.reason;
  for (const auto& e : q1->entries()) EXPECT_EQ(e.name.find("_a3"), std::string::npos) << e.name;
}

TEST(SampleContent, StartUpPackagesHaveTheirTopFolders) {
  struct Case {
    const char* zip;
    const char* top;
    std::size_t files;
  };
  // A count of 0 means the number of files is left unchecked. For 19 files the package must have
  // 20 entries, the top folder being one of them.
  for (const Case& c : {Case{"tashvigh.zip", "tashvigh/", 19}, Case{"tizer.zip", "tizer/", 0}}) {
    kh::ZipError error;
    auto reader = kh::ZipReader::open((kRoot / "korvane/zir04" / c.zip).string(), error);
    ASSERT_TRUE(reader) << c.zip << ": " << error.reason;
    const auto& es = reader->entries();
    ASSERT_GE(es.size(), 2u);
    EXPECT_EQ(es[0].name, c.top);
    EXPECT_TRUE(es[0].isDirectory);
    for (const auto& e : es) EXPECT_EQ(e.name.rfind(c.top, 0), 0u) << e.name;
    if (c.files) {
      EXPECT_EQ(es.size(), c.files + 1);
    }
  }
  kh::ZipError error;
  auto reader = kh::ZipReader::open((kRoot / "korvane/zir04/tashvigh.zip").string(), error);
  ASSERT_TRUE(reader);
  // This set starts empty, so the start-up movies are compared with each other but not with the
  // lesson movies. The tizer movie below goes into the same set.
  std::set<std::string> names, seen;
  for (const auto& e : reader->entries()) {
    names.insert(e.name);
    if (!e.isDirectory) expectMovie(e.name, entryBytes(*reader, e), seen);
  }
  // Together with the entry count checked above, finding t1 to t19 leaves no room for other files
  // in the package.
  for (int n = 1; n <= 19; ++n) EXPECT_TRUE(names.count("tashvigh/t" + std::to_string(n) + kExt)) << n;
  auto tizer = kh::ZipReader::open((kRoot / "korvane/zir04/tizer.zip").string(), error);
  ASSERT_TRUE(tizer) << error.reason;
  // Without this flag a package that lacks the movie would pass, as the loop would simply find
  // nothing to check.
  bool found = false;
  for (const auto& e : tizer->entries())
    if (e.name == "tizer/tizer" + kExt) {
      expectMovie(e.name, entryBytes(*tizer, e), seen);
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST(SampleContent, BannersAreDistinctPicturesAndPagesExist) {
  const fs::path banners = kRoot / "panel/storage/pictures/banners";
  const fs::path shipped = fs::path(KAHKESHAN_APPDIR) / "banner/default.jpg";
  std::set<std::string> contents;
  for (const fs::path& p : {banners / "default.jpg", banners / "spring.jpg", shipped}) {
    SCOPED_TRACE(p.string());
    ASSERT_TRUE(fs::is_regular_file(p));
    SDL_Surface* s = IMG_Load(p.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 1024);
    EXPECT_EQ(s->h, 768);
    SDL_FreeSurface(s);
    // Equal files collapse into one element, so three different pictures are needed to reach the
    // size of 3 expected below.
    contents.insert(readWhole(p));
  }
  EXPECT_EQ(contents.size(), 3u) << "shipped and served banners must differ";
  for (const char* page : {"friend", "help", "sokhan", "about"}) {
    // A missing page reads as an empty string and therefore fails both searches.
    const std::string html = readWhole(kRoot / "panel" / page / "index.html");
    EXPECT_NE(html.find("<html lang=\"fa\" dir=\"rtl\">"), std::string::npos) << page;
    EXPECT_NE(html.find("</html>"), std::string::npos) << page;
  }
}
