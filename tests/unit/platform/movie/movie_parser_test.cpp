// Reading movie files: a written movie reads back as written, and every kind of bad file is
// a load failure with a log line, a clean holder and memory bounded by the file's size.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "alloc_meter.h"
#include "movie_fixture.h"
#include "platform/movie/movie_parser.h"
#include "platform/movie/movie_picture.h"
#include "platform/movie/movie_writer.h"

namespace kh {
namespace {

using test::act;

// Offset of a section's header (its tag) in a movie file, found by walking the sections.
std::size_t sectionAt(const std::string& bytes, const char* tag) {
  // The sections start after a 24-byte file header. Each has a four-byte tag and a four-byte
  // length of the body that follows, so the next tag lies 8 + length bytes further on.
  std::size_t pos = 24;
  while (pos + 8 <= bytes.size()) {
    std::uint32_t len = 0;
    std::memcpy(&len, bytes.data() + pos + 4, 4);
    if (bytes.compare(pos, 4, tag) == 0) return pos;
    pos += 8 + len;
  }
  // Marks the test as failed but still returns an offset, so a caller goes on with the start of
  // the file.
  ADD_FAILURE() << "no section " << tag;
  return 0;
}

// Overwrites two bytes in place, low byte first, so the file keeps its length and the later
// sections stay where they were. Both bytes must already exist in the string. The four-byte form
// below works the same way.
void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The fixture movie with something in each section, so that every table below can be damaged. The
// bad-file cases reach into it by position, such as frameActions[1].actions[1] for the evaluate
// action or areas[0].actions[0] for a go-to, so reordering or removing entries here changes what
// those cases test.
MovieData withActionsAndAreas() {
  MovieData m = test::fixtureMovie();
  m.frameActions = {{1, {act(MovieActionOp::PlaySound, 0, 1)}},
                    {5, {act(MovieActionOp::GotoAndStop, 7), test::evaluateAct({0, 20, 20, 40, 40, 60, 60, 0})}}};
  MovieArea a;
  a.name = "answer1";
  a.x = 10, a.y = 10, a.w = 50, a.h = 30;
  a.firstFrame = 1, a.lastFrame = 5;
  a.actions = {act(MovieActionOp::GotoAndPlay, 8), act(MovieActionOp::HomeClicked)};
  m.areas = {a};
  return m;
}

// Covers the undamaged file that the bad ones are made from: if this fails, their failures prove
// little. Pictures come back decoded as well as listed; pixel 5 is the second one of the second
// row in a picture 4 wide, and has the one colour the PNG was filled with.
TEST(MovieFile, WrittenMovieReadsBackAsWritten) {
  MovieData m = withActionsAndAreas();
  std::string error;
  auto r = parseMovie(writeMovie(m), error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->width, 200);
  EXPECT_EQ(r->height, 100);
  EXPECT_EQ(r->frameCount, 10);
  EXPECT_EQ(r->background, 0xff102030u);
  ASSERT_EQ(r->pictures.size(), 1u);
  ASSERT_TRUE(r->pictures[0].image);
  EXPECT_EQ(r->pictures[0].image->width, 4);
  EXPECT_EQ(r->pictures[0].image->pixels[5], 0xff00ff00u);
  EXPECT_EQ(r->sounds, m.sounds);
  ASSERT_EQ(r->shapes.size(), 5u);
  EXPECT_EQ(r->shapes[2].triangles, (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(r->shapes[4].text, m.shapes[4].text);
  ASSERT_EQ(r->layers.size(), 3u);
  EXPECT_EQ(r->layers[0].keys[1].x, 90.0f);
  EXPECT_TRUE(r->layers[0].keys[0].tween);
  EXPECT_EQ(r->layers[2].lastFrame, 5);
  ASSERT_NE(r->actionsAt(5), nullptr);
  // The second action on frame 5 is the evaluate call, whose numbers begin 0, 20, 20, 40; a frame
  // without actions gives null, as the next check shows.
  EXPECT_EQ(r->actionsAt(5)->at(1).numbers[3], 40.0);
  EXPECT_EQ(r->actionsAt(2), nullptr);
  ASSERT_EQ(r->areas.size(), 1u);
  EXPECT_EQ(r->areas[0].name, "answer1");
  EXPECT_EQ(r->areas[0].actions[1].op, MovieActionOp::HomeClicked);
  EXPECT_EQ(r->evaluateCalls(), 1);
}

// One row of the table. The file is kept as a function, so building the table makes no movies and
// each test builds only its own. The reason is matched as a substring, so it needs just enough
// words to tell this failure from another.
struct BadFile {
  std::string name;
  std::function<std::string()> make;  // the bad file
  std::string why;                    // part of the logged reason
};

// Lets the test library print a row by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const BadFile& c) { return os << c.name; }

// Changes the movie before it is written, so lengths and counts in the file agree and only the
// chosen value is bad. Use it for faults in the values; a fault in the file's structure needs
// patched.
std::string written(std::function<void(MovieData&)> change) {
  MovieData m = withActionsAndAreas();
  change(m);
  return writeMovie(m);
}

// Changes the bytes after writing, for damage that movie data cannot express, such as a wrong tag,
// version or length. Nothing is recomputed afterwards, so a change that moves bytes leaves the
// lengths around it as they were.
std::string patched(std::function<void(std::string&)> change) {
  std::string b = writeMovie(withActionsAndAreas());
  change(b);
  return b;
}

// Each row should be bad in one way only, or another check may fail first and give a different
// reason. Offsets in the patches count from a section's tag: 8 bytes of header, then a two-byte
// entry count. So SNDS + 10 is the first sound's length, and PICS + 14 the first picture's, which
// has four more bytes before it.
std::vector<BadFile> badFiles() {
  const char* sections[] = {"PICS", "SNDS", "SHPS", "LAYS", "ACTS", "AREA"};
  std::vector<BadFile> out = {
      {"empty", [] { return std::string(); }, "header: truncated"},
      {"wrong_magic", [] { return patched([](std::string& b) { b[1] = 'X'; }); }, "wrong magic"},
      {"not_a_movie", [] { return std::string("KMV-PLACEHOLDER\nname\n"); }, "wrong magic"},
      {"newer_version", [] { return patched([](std::string& b) { put16(b, 8, 2); }); }, "version 2 is not supported"},
      {"truncated_header", [] { return writeMovie(withActionsAndAreas()).substr(0, 20); }, "header: truncated"},
      {"no_frames", [] { return written([](MovieData& m) { m.frameCount = 0; }); }, "no frames"},
      {"stage_too_big", [] { return written([](MovieData& m) { m.width = 5000; }); }, "stage size"},
      {"trailing_bytes", [] { return writeMovie(withActionsAndAreas()) + "x"; }, "after the last section"},
      {"sections_swapped",
       [] {
         return patched([](std::string& b) {
           std::size_t at = sectionAt(b, "SNDS");
           // Only the tag changes, four letters for four, so the section's length still leads to
           // the next header and the wrong order is the one thing to object to.
           b.replace(at, 4, "SHPS");
         });
       },
       "SNDS: section SHPS"},
      // A reason quotes a bad tag as one printable line.
      {"section_tag_with_a_line_break",
       [] { return patched([](std::string& b) { b.replace(sectionAt(b, "SNDS"), 4, "SN\nS"); }); },
       "SNDS: section SN\\x0aS where SNDS belongs"},
      {"section_tag_of_high_bytes",
       [] { return patched([](std::string& b) { b.replace(sectionAt(b, "SHPS"), 4, "\xd8\xb4\x80\x7f"); }); },
       "SHPS: section \\xd8\\xb4\\x80\\x7f where"},
      // Sizes past the bytes there are.
      {"huge_section_length",
       [] { return patched([](std::string& b) { put32(b, sectionAt(b, "LAYS") + 4, 0xfffffff0u); }); },
       "LAYS: declares 4294967280 bytes"},
      {"huge_picture_length",
       [] { return patched([](std::string& b) { put32(b, sectionAt(b, "PICS") + 14, 0xfffffff0u); }); },
       "picture 0: declares 4294967280 bytes"},
      {"huge_sound_length",
       [] { return patched([](std::string& b) { put32(b, sectionAt(b, "SNDS") + 10, 0x7fffffffu); }); },
       "sound 0: declares 2147483647 bytes"},
      // Indexes out of range.
      {"picture_index", [] { return written([](MovieData& m) { m.shapes[3].picture = 1; }); },
       "picture 1 out of range"},
      {"sound_index", [] { return written([](MovieData& m) { m.frameActions[0].actions[0].sound = 2; }); },
       "sound 2 out of range"},
      {"goto_frame_zero", [] { return written([](MovieData& m) { m.frameActions[1].actions[0].frame = 0; }); },
       "go-to frame 0 out of range"},
      {"goto_frame_past_end", [] { return written([](MovieData& m) { m.areas[0].actions[0].frame = 11; }); },
       "go-to frame 11 out of range"},
      {"action_frame_past_end", [] { return written([](MovieData& m) { m.frameActions[1].frame = 11; }); },
       "action frame 11"},
      {"area_frames_past_end", [] { return written([](MovieData& m) { m.areas[0].lastFrame = 12; }); },
       "last frame 12"},
      {"layer_shape_index", [] { return written([](MovieData& m) { m.layers[1].shape = 5; }); },
       "shape 5 out of range"},
      {"key_frame_past_end", [] { return written([](MovieData& m) { m.layers[0].keys[1].frame = 11; }); },
       "key frame 11"},
      {"triangle_point_index", [] { return written([](MovieData& m) { m.shapes[2].triangles[2] = 3; }); },
       "triangle point 3 out of range"},
      // Pictures.
      {"picture_does_not_decode",
       [] {
         return written([](MovieData& m) {
           // The chunks still fit; the image data inside them is garbage.
           std::string& png = m.pictures[0].png;
           const std::size_t idat = png.find("IDAT");
           // A PNG chunk is a four-byte big-endian length, a four-byte type, the data and a
           // checksum. The byte just before the type is therefore the lowest of the length, which
           // is enough for a picture whose data stays under 256 bytes. The step through unsigned
           // char matters: a length of 200 held in a signed char would be -56 and become a huge
           // size.
           const auto len = static_cast<std::size_t>(static_cast<unsigned char>(png[idat - 1]));
           // Starts past the four letters of the type and stops before the checksum, so the
           // chunk's frame stays whole.
           for (std::size_t i = idat + 4; i < idat + 4 + len; ++i) png[i] = static_cast<char>(i * 7);
         });
       },
       "does not decode"},
      {"picture_not_png",
       [] { return written([](MovieData& m) { m.pictures[0].png = "GIF89a and so on and so forth"; }); }, "not a PNG"},
      {"picture_size_differs", [] { return written([](MovieData& m) { m.pictures[0].width = 5; }); }, "declared 5x4"},
      {"picture_over_budget",
       [] {
         // A header that claims 4096 x 4096 pixels (64 MB decoded) in a file of a few hundred bytes.
         return written([](MovieData& m) {
           std::string& png = m.pictures[0].png;
           const char side[4] = {0, 0, 0x10, 0};  // 4096, big-endian
           // A PNG has 8 bytes of signature, then the header chunk's length and type, so the width
           // is at 16 and the height at 20. The count of 4 must be given, because the bytes begin
           // with a zero and would end at once if read as a C string.
           png.replace(16, 4, side, 4);
           png.replace(20, 4, side, 4);
           // The movie declares the same size as the PNG header, so the budget is the reason for
           // refusal rather than two sizes that differ.
           m.pictures[0].width = m.pictures[0].height = 4096;
         });
       },
       "over the budget"},
      // Values.
      {"key_not_finite", [] { return written([](MovieData& m) { m.layers[0].keys[0].x = std::nanf(""); }); },
       "bad key values"},
      {"alpha_out_of_range", [] { return written([](MovieData& m) { m.layers[0].keys[0].alpha = 2; }); },
       "bad key values"},
      {"keys_out_of_order", [] { return written([](MovieData& m) { m.layers[0].keys[1].frame = 1; }); },
       "out of order"},
      {"evaluate_not_finite",
       [] {
         return written(
             [](MovieData& m) { m.frameActions[1].actions[1].numbers[2] = std::numeric_limits<double>::infinity(); });
       },
       "not finite"},
      {"text_not_utf8", [] { return written([](MovieData& m) { m.shapes[4].text = "\xc3\x28"; }); }, "not UTF-8"},
      {"sound_not_wav", [] { return written([](MovieData& m) { m.sounds[1] = "MThd a midi file"; }); },
       "neither WAV nor OGG"},
      {"unknown_action",
       [] { return written([](MovieData& m) { m.areas[0].actions[1].op = static_cast<MovieActionOp>(99); }); },
       "unknown action 99"},
      {"unknown_shape", [] { return written([](MovieData& m) { m.shapes[0].kind = static_cast<MovieShapeKind>(9); }); },
       "unknown shape kind 9"},
      {"area_name_twice", [] { return written([](MovieData& m) { m.areas.push_back(m.areas[0]); }); }, "used twice"},
      {"area_bad_name", [] { return written([](MovieData& m) { m.areas[0].name = "a b"; }); }, "bad name"},
  };
  // Adds three rows for each section. The lambdas capture the tag by value because they run long
  // after this loop has ended.
  for (const char* s : sections) {
    std::string tag = s;
    out.push_back({"truncated_before_" + tag,
                   [tag] {
                     std::string b = writeMovie(withActionsAndAreas());
                     // Keeps everything up to the section's tag. For PICS, the first section, that
                     // leaves just the 24-byte file header.
                     return b.substr(0, sectionAt(b, tag.c_str()));
                   },
                   tag + ": truncated"});
    out.push_back({"truncated_inside_" + tag,
                   [tag] {
                     std::string b = writeMovie(withActionsAndAreas());
                     // Keeps the 8-byte section header and one byte of the body, half of the entry
                     // count. The header can be read, so the failure has to come from its length
                     // being more than the single byte left.
                     return b.substr(0, sectionAt(b, tag.c_str()) + 9);
                   },
                   tag + ": declares"});
    // The count says 65535 entries; the section holds a handful.
    out.push_back(
        {"count_past_end_" + tag,
         [tag] { return patched([tag](std::string& b) { put16(b, sectionAt(b, tag.c_str()) + 8, 0xffff); }); },
         "65535"});
  }
  return out;
}

class BadMovie : public ::testing::TestWithParam<BadFile> {};

// Takes each bad file through the whole loader rather than the parser alone, so it checks the
// caller's side too: one completion, one log line, and a holder left as if nothing had been
// loaded.
TEST_P(BadMovie, FailsToLoadWithALogLineAndBoundedMemory) {
  test::MovieRig rig;
  const std::string bytes = GetParam().make();
  const std::size_t size = bytes.size();
  // Made after the rig and the file's bytes, so neither counts towards the peak. The copy made for
  // the by-value parameter of loadBytes does count. For a file of 1000 bytes the limit is 2000 +
  // 65536 = 67536, far below what the rows with huge declared sizes would take if those were
  // believed.
  test::AllocMeter meter;
  EXPECT_FALSE(rig.loadBytes(bytes));
  // Whatever the file declares, loading it holds at most about two copies of it.
  EXPECT_LE(meter.peakAbove(), 2 * size + 64 * 1024) << "file of " << size << " bytes";
  EXPECT_EQ(rig.completions, 1);
  EXPECT_NE(rig.lastError.find(GetParam().why), std::string::npos) << rig.lastError;
  // Bytes from 0x80 up fail whether char is signed or not: signed they are negative and below
  // 0x20, unsigned they are above 0x7f. This is what holds the reasons that quote a bad tag to
  // escapes such as \x0a.
  for (char c : rig.lastError) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "one printable line: " << rig.lastError;
  EXPECT_TRUE(rig.log.contains("LOG ERROR: movie: " + rig.lastError)) << rig.lastError;
  EXPECT_FALSE(rig.loader->loaded());
  // The holder only refers to the movie without owning it, so an expired reference means that no
  // movie runtime is left alive.
  EXPECT_TRUE(rig.holder->movie.expired());
  EXPECT_TRUE(rig.holder->children().empty());
  EXPECT_EQ(rig.holder->width, 0);
}

// The row's name becomes the end of the test's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadMovie, ::testing::ValuesIn(badFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& i) { return i.param.name; });

// A file past the size cap is refused before a byte of it is read (the bytes here are
// reserved pages, never written).
TEST(MovieFile, AFileLargerThanAMovieMayBeIsRefusedUnread) {
  // One byte over the cap, the smallest size that has to be refused.
  const std::size_t size = movie_limits::kMaxFileBytes + 1;
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  std::string error;
  // Calls the parser directly with a view, since the rig takes a string and would copy, and so
  // read, every page. The message is checked as well, because a refusal for some other reason
  // would not show that the size was tested.
  EXPECT_FALSE(parseMovie(std::string_view(static_cast<const char*>(pages), size), error));
  EXPECT_NE(error.find("more than a movie may hold"), std::string::npos) << error;
  ::munmap(pages, size);
}

// Cuts the file at each length from nothing to one byte short of whole, which covers cuts inside
// fields that the table's rows do not reach. The error string is new for each length, so a message
// from an earlier cut cannot stand in for a missing one.
TEST(MovieFile, EveryShorterPrefixOfAGoodFileFails) {
  const std::string bytes = writeMovie(withActionsAndAreas());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::string error;
    EXPECT_FALSE(parseMovie(std::string_view(bytes).substr(0, n), error)) << n;
    EXPECT_FALSE(error.empty()) << n;
  }
}

// The fuzz target's seeds and the inputs that once broke the parser or the runtime (found
// by tests/fuzz/movie and kept there) load or fail cleanly, and play without harm.
TEST(MovieFile, FuzzCorpusAndRegressionsLoadOrFailCleanly) {
  const std::filesystem::path root = std::filesystem::path(KAHKESHAN_SOURCE_DIR) / "tests/fuzz/movie";
  int files = 0, loaded = 0;
  for (const char* dir : {"corpus", "regressions"}) {
    ASSERT_TRUE(std::filesystem::is_directory(root / dir)) << dir;
    for (const auto& e : std::filesystem::directory_iterator(root / dir)) {
      if (!e.is_regular_file() || e.path().filename() == "README") continue;
      SCOPED_TRACE(e.path().string());
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      // A new rig for each file, so the log line looked for below cannot come from an earlier file
      // and no state carries over.
      test::MovieRig rig;
      if (rig.loadBytes(bytes)) {
        ++loaded;
        rig.loop.tickFrames(100);
        // The holder's children are the movie's tap areas. Clicking them runs their actions, and
        // the ticks that follow play on from wherever those actions lead.
        for (const auto& c : rig.holder->children()) rig.stage.clickOn(*c);
        rig.loop.tickFrames(100);
        rig.loader->unload();
      } else {
        // Which reason is given does not matter here, only that the failure was logged.
        EXPECT_TRUE(rig.log.contains("LOG ERROR: movie: "));
      }
      ++files;
    }
  }
  // Without this the test would also pass if the loader refused every file.
  EXPECT_GT(loaded, 0) << "the seeds are good movies";
  EXPECT_GT(files, loaded - 1);
}

}  // namespace
}  // namespace kh

namespace kh {
namespace {

// A PNG whose chunks do not fit its bytes never reaches the PNG library (which, handed a
// chunk longer than the picture, spends seconds on a few hundred bytes).
TEST(MoviePicture, ChunksMustFitThePicture) {
  Image img;
  img.width = img.height = 4;
  img.pixels.assign(16, 0xff336699);
  const std::string good = encodePng(img);
  // The signature takes 8 bytes and the header chunk 25, so a longer file has a second chunk at
  // offset 33 for the cases to damage.
  ASSERT_GT(good.size(), 33u);
  std::string error;
  // The untouched picture has to pass first, so that each refusal below is due to the change made
  // to it.
  ASSERT_TRUE(pngChunksFit(good, error)) << error;
  auto withLength = [&](std::size_t at, std::uint32_t length) {
    std::string s = good;
    // PNG lengths are big-endian, unlike the movie file's own numbers: 0x50000 is written as 00 05
    // 00 00.
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
    return s;
  };
  // The signature is 8 bytes, a chunk's length, type and checksum 12, and the header's data 13.
  const std::size_t firstAfterHeader = 8 + 12 + 13;  // the chunk after IHDR
  // The end chunk has no data and takes 12 bytes. Cutting 20 bytes therefore also removes the last
  // 8 of the chunk before it, which then runs past the end, while cutting 12 removes the end chunk
  // alone and leaves three stray bytes, too few for another chunk.
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"a chunk claiming more than there is", withLength(firstAfterHeader, 0x50000), "runs past the end"},
      {"cut inside its last chunks", good.substr(0, good.size() - 20), "runs past the end"},
      {"bytes after its last chunk that are no chunk", good.substr(0, good.size() - 12) + "xyz", "without its end"},
      {"no header first", good.substr(0, 8) + good.substr(firstAfterHeader), "does not begin with its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The string is shared by all the cases, so it is emptied to keep one case's message from
    // satisfying the next.
    error.clear();
    EXPECT_FALSE(pngChunksFit(c.bytes, error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kh
