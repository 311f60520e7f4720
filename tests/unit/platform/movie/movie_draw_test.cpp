// Drawing movies through the frontend's offscreen renderer: shapes land where the holder and
// the layers put them, clipped to the movie's stage; and the packaged sample movies drawn part
// way through (kept as PNGs in build/test-output/movie to look at).
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/renderer.h"
#include "movie_fixture.h"
#include "platform/archive/zip_reader.h"
#include "platform/display/screen_document.h"
#include "platform/movie/movie_writer.h"

namespace kh {
namespace {

const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";
const std::filesystem::path kOut = KAHKESHAN_TEST_OUTPUT "/movie";
const std::filesystem::path kContent = KAHKESHAN_SAMPLE_CONTENT "/korvane/zir04";

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xffffff; }

std::string zipEntry(const std::filesystem::path& zip, const std::string& name) {
  ZipError error;
  std::string out;
  auto r = ZipReader::open(zip.string(), error);
  EXPECT_TRUE(r) << zip << ": " << error.reason;
  if (!r) return {};
  for (const auto& e : r->entries())
    if (e.name == name)
      r->unpack(
          e.index,
          [&](const char* d, std::size_t n) {
            out.append(d, n);
            return true;
          },
          error);
  EXPECT_FALSE(out.empty()) << name << " in " << zip;
  return out;
}

class MovieDrawTest : public ::testing::Test {
 protected:
  ScreenDocument doc = test::smallDocument();
  test::MovieRig rig;
};

TEST_F(MovieDrawTest, ShapesLandWhereTheHolderAndLayersPutThemClippedToTheStage) {
  MovieData m = test::fixtureMovie();
  m.background = 0xff0000ff;
  MovieShape wide = m.shapes[0];  // red, 20 x 10
  wide.w = 100;
  m.shapes.push_back(wide);
  MovieLayer l0, l1, l2, l3;
  l0.shape = 0, l0.lastFrame = 10;
  l0.keys = {MovieKey{1, false, 10, 10, 2, 2, 0, 1}};  // 40 x 20 at (10, 10)
  l1.shape = 5, l1.lastFrame = 10;
  l1.keys = {MovieKey{1, false, 150, 60, 1, 1, 0, 1}};  // runs past the stage's right edge at 200
  l2.shape = 0, l2.lastFrame = 10;
  l2.keys = {MovieKey{1, false, 80, 40, 1, 1, 90, 0.5f}};  // turned: covers x 70..80, y 40..60, half see-through
  l3.shape = 3, l3.lastFrame = 10;
  l3.keys = {MovieKey{1, false, 150, 10, 1, 1, 0, 1}};  // the green picture, 8 x 8
  m.layers = {l0, l1, l2, l3};
  rig.holder->x = 100;
  rig.holder->y = 50;
  rig.holder->scaleX = rig.holder->scaleY = 2;
  ASSERT_TRUE(rig.load(m)) << rig.lastError;

  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  off.draw(rig.stage);
  std::string error;
  ASSERT_TRUE(off.savePng((kOut / "shapes.png").string(), error)) << error;
  // Stage units to layout pixels: 100 + 2u, 50 + 2v.
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 30, 50 + 2 * 20)), 0xff0000u) << "the scaled rectangle";
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 55, 50 + 2 * 20)), 0x0000ffu) << "the background beside it";
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 190, 50 + 2 * 65)), 0xff0000u) << "the wide rectangle inside the stage";
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 210, 50 + 2 * 65)), 0x000000u) << "nothing past the stage's edge";
  std::uint32_t turned = off.pixel(100 + 2 * 75, 50 + 2 * 55);
  EXPECT_GT((turned >> 16) & 0xff, 100u) << std::hex << turned;
  EXPECT_GT(turned & 0xff, 100u) << "half red over blue: " << std::hex << turned;
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 85, 50 + 2 * 45)), 0x0000ffu) << "the turned rectangle is not where it was";
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 154, 50 + 2 * 14)), 0x00ff00u) << "the picture";

  // Unloaded, the holder shows nothing of the movie.
  rig.loader->unload();
  off.draw(rig.stage);
  EXPECT_EQ(rgb(off.pixel(100 + 2 * 30, 50 + 2 * 20)), 0x000000u);
}

struct Shot {
  const char* zip;
  const char* entry;
  int frame;
  const char* png;
};

TEST_F(MovieDrawTest, SampleMoviesPartWayThrough) {
  const Shot shots[] = {
      {"olum/f2.zip", "f2/o_f2_a1.kmv", 60, "animation_o_f2_a1.png"},
      {"olum/f2.zip", "f2/o_f2_i2.kmv", 40, "exercise_o_f2_i2.png"},
      {"olum/f2.zip", "f2/o_f2_i2.kmv", 90, "exercise_o_f2_i2_right.png"},
      {"tashvigh.zip", "tashvigh/t3.kmv", 75, "reward_t3.png"},
      {"tashvigh.zip", "tashvigh/t1.kmv", 60, "reward_t1.png"},
      {"tizer.zip", "tizer/tizer.kmv", 90, "tizer.png"},
  };
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.png);
    ASSERT_TRUE(rig.loadBytes(zipEntry(kContent / s.zip, s.entry))) << rig.lastError;
    rig.loader->gotoAndStop(s.frame);
    // The answer areas are invisible controls; tint them here to see that they sit on the boxes.
    for (const auto& c : rig.holder->children()) c->fill = 0x50ff00ff;
    off.draw(rig.stage);
    std::string error;
    ASSERT_TRUE(off.savePng((kOut / s.png).string(), error)) << error;
    // Something of the movie is drawn all over its stage (x 20..980, y 0..720).
    EXPECT_NE(rgb(off.pixel(500, 360)), 0u);
    EXPECT_EQ(rgb(off.pixel(1000, 360)), 0u) << "right of the movie's stage";
  }
}

TEST_F(MovieDrawTest, AnimationsMoveAndItemsDiffer) {
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  auto picture = [&](const char* entry, int frame) {
    EXPECT_TRUE(rig.loadBytes(zipEntry(kContent / "olum/f2.zip", entry))) << rig.lastError;
    rig.loader->gotoAndStop(frame);
    off.draw(rig.stage);
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 720; y += 8)
      for (int x = 20; x < 980; x += 8) px.push_back(off.pixel(x, y));
    return px;
  };
  auto a30 = picture("f2/o_f2_a1.kmv", 30), a90 = picture("f2/o_f2_a1.kmv", 90);
  auto i30 = picture("f2/o_f2_i1.kmv", 30);
  EXPECT_NE(a30, a90) << "the animation moves";
  EXPECT_NE(a30, i30) << "two items look different";
}

}  // namespace
}  // namespace kh
