// Movie frames pixel by pixel: turned, scaled and see-through shapes, pictures and text
// lines land and blend where their transforms put them; the stage clips by pixel centres,
// within scroll windows and the letterbox; every kind of surface (the offscreen one, other
// byte orders, a 16-bit one that SDL draws on, the window) shows the same frame; and a
// stopped movie leaves the window at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>

#include "frontend/renderer.h"
#include "frontend/window.h"
#include "movie_fixture.h"
#include "platform/display/screen_document.h"
#include "platform/media/system.h"
#include "support/temp_dir.h"
#include "unit/frontend/picture_checks.h"

namespace kh {
namespace {

const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xffffffu; }

MovieLayer layer(int shape, float x, float y, float scale = 1, float rotation = 0, float alpha = 1) {
  MovieLayer l;
  l.shape = shape;
  l.lastFrame = 10;
  l.keys = {MovieKey{1, false, x, y, scale, scale, rotation, alpha}};
  return l;
}

// Shapes of the fixture: 0 red rect 20 x 10, 1 red ellipse, 2 blue triangle, 3 the green
// picture in an 8 x 8 box, 4 the text line in a 100 x 20 box. On a blue stage at layout
// (100, 50), two layout pixels a stage unit.
MovieData turnedAndSeeThrough() {
  MovieData m = test::fixtureMovie();
  m.background = 0xff0000ff;
  m.layers = {
      layer(0, 10, 10, 1, 90),         // turned a quarter: x 0..10, y 10..30
      layer(0, 60, 10, 1, 0, 0.5f),    // half see-through: x 60..80, y 10..20
      layer(3, 100, 10, 2, 45, 0.5f),  // the picture as a diamond, half see-through
      layer(4, 190, 95, 1, 180),       // the text upside down: x 90..190, y 75..95
  };
  return m;
}

class MoviePixels : public ::testing::Test {
 protected:
  void place(double x, double y, double scale) {
    rig.holder->x = x;
    rig.holder->y = y;
    rig.holder->scaleX = rig.holder->scaleY = scale;
  }
  ScreenDocument doc = test::smallDocument();
  test::MovieRig rig;
};

TEST_F(MoviePixels, TurnedScaledAndSeeThroughShapesLandAndBlendWhereTheirKeysPutThem) {
  place(100, 50, 2);
  ASSERT_TRUE(rig.load(turnedAndSeeThrough())) << rig.lastError;
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  off.draw(rig.stage);
  std::string error;
  EXPECT_TRUE(off.savePng(KAHKESHAN_TEST_OUTPUT "/movie/turned_and_see_through.png", error)) << error;
  auto at = [&](double sx, double sy) {
    return off.pixel(static_cast<int>(std::floor(100 + 2 * sx)), static_cast<int>(std::floor(50 + 2 * sy)));
  };
  // Turned a quarter clockwise about its origin: (u, v) -> (10 - v, 10 + u).
  EXPECT_EQ(rgb(at(5, 25)), 0xff0000u) << "inside the turned rectangle";
  EXPECT_EQ(rgb(at(15, 12)), 0x0000ffu) << "where it lay before it was turned";
  EXPECT_EQ(rgb(at(0.25, 20)), 0xff0000u) << "its left edge, turned";
  EXPECT_EQ(rgb(at(-0.25, 20)), 0x000000u) << "left of the stage: nothing";
  // Red at alpha 128 over blue: 255 * 128 / 255 and 255 * 127 / 255.
  EXPECT_TRUE(test::near(at(70, 15), 0x80007f, 1)) << std::hex << at(70, 15);
  EXPECT_EQ(rgb(at(81, 15)), 0x0000ffu) << "beside it";
  // The picture doubled and turned by 45 degrees: its centre at (100, 10 + 16 / sqrt 2).
  EXPECT_TRUE(test::near(at(100, 21.3), 0x00807f, 1)) << "green at half over blue: " << std::hex << at(100, 21.3);
  EXPECT_EQ(rgb(at(114, 12)), 0x0000ffu) << "the corner of the unturned box stays blue";
  EXPECT_TRUE(test::near(at(105, 21.3), 0x00807f, 1)) << std::hex << at(105, 21.3);

  // The text line upside down in x 90..190, y 75..95 (its line a little taller than the
  // box, as lines are): ink there, none well above or below.
  test::Picture shot = test::snapshot(off);
  auto inkIn = [&](double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(50 + 2 * y0); y < static_cast<int>(50 + 2 * y1); ++y)
      for (int x = static_cast<int>(100 + 2 * x0); x < static_cast<int>(100 + 2 * x1); ++x)
        if (!test::near(shot.at(x, y), 0xff0000ff, 40)) ++n;
    return n;
  };
  EXPECT_GT(inkIn(90, 75, 190, 95), 100) << "the text's ink";
  EXPECT_EQ(inkIn(90, 62, 190, 72), 0) << "above the text's box";
  EXPECT_EQ(inkIn(90, 98, 190, 100), 0) << "below it";
}

TEST_F(MoviePixels, TheStageClipsByPixelCentresAndScrollWindowsClipTheStage) {
  MovieData m = test::fixtureMovie();
  m.background = 0xff0000ff;
  MovieShape huge = m.shapes[0];
  huge.w = huge.h = 1000;
  m.shapes.push_back(huge);
  m.layers = {layer(5, -400, -400, 1, 10)};  // turned a little, covers the stage and more
  place(10.25, 20.75, 1);
  ASSERT_TRUE(rig.load(m)) << rig.lastError;
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  off.draw(rig.stage);
  // The stage spans x 10.25..210.25, y 20.75..120.75: a pixel is on it when its centre is.
  EXPECT_EQ(rgb(off.pixel(10, 60)), 0xff0000u);
  EXPECT_EQ(rgb(off.pixel(9, 60)), 0u);
  EXPECT_EQ(rgb(off.pixel(209, 60)), 0xff0000u);
  EXPECT_EQ(rgb(off.pixel(210, 60)), 0u);
  EXPECT_EQ(rgb(off.pixel(100, 20)), 0u);
  EXPECT_EQ(rgb(off.pixel(100, 21)), 0xff0000u);
  EXPECT_EQ(rgb(off.pixel(100, 120)), 0xff0000u);
  EXPECT_EQ(rgb(off.pixel(100, 121)), 0u);

  // In a scroll window of 50 x 40 at (300, 300) the stage shows only within the window.
  auto strip = Control::make("strip", ControlKind::Container);
  strip->x = 300, strip->y = 300;
  strip->scrollRect = Rect{0, 0, 50, 40};
  rig.stage.root().removeChild(rig.holder.get());
  strip->addChild(rig.holder);
  rig.stage.root().addChild(strip);
  place(0, 0, 1);
  off.draw(rig.stage);
  EXPECT_EQ(rgb(off.pixel(300, 300)), 0xff0000u);
  EXPECT_EQ(rgb(off.pixel(349, 339)), 0xff0000u);
  EXPECT_EQ(rgb(off.pixel(350, 320)), 0u) << "right of the window";
  EXPECT_EQ(rgb(off.pixel(320, 340)), 0u) << "below the window";
  EXPECT_EQ(rgb(off.pixel(299, 320)), 0u) << "left of it";
}

// The frame drawn by a renderer of its own onto a surface of the given format, as ARGB.
test::Picture drawnOn(const ScreenDocument& doc, const Stage& stage, Uint32 format) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, SDL_BITSPERPIXEL(format), format);
  EXPECT_NE(s, nullptr) << SDL_GetError();
  if (!s) return {};
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  {
    Renderer r(sdl, doc, kAssets, format);
    r.setTargetSurface(s);
    r.draw(stage);
    SDL_RenderPresent(sdl);
  }
  test::Picture p = test::fromSurface(s);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
  return p;
}

TEST_F(MoviePixels, EveryKindOfSurfaceShowsTheSameFrame) {
  place(100, 50, 2);
  ASSERT_TRUE(rig.load(turnedAndSeeThrough())) << rig.lastError;
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  off.draw(rig.stage);
  const test::Picture want = test::snapshot(off);
  for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGRA8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    const test::Picture got = drawnOn(doc, rig.stage, format);
    ASSERT_EQ(got.px.size(), want.px.size());
    int differing = 0;
    for (std::size_t i = 0; i < got.px.size(); ++i)
      if (rgb(got.px[i]) != rgb(want.px[i])) ++differing;
    EXPECT_EQ(differing, 0);
  }
  // Sixteen bits a pixel are not drawn on directly: SDL's own drawing shows the frame.
  const test::Picture rgb565 = drawnOn(doc, rig.stage, SDL_PIXELFORMAT_RGB565);
  for (auto [x, y] : {std::pair{110, 90}, {240, 80}, {300, 93}, {130, 75}, {50, 50}})
    EXPECT_TRUE(test::near(rgb565.at(x, y), want.at(x, y), 10))
        << x << "," << y << ": " << std::hex << rgb565.at(x, y) << " vs " << want.at(x, y);
}

TEST_F(MoviePixels, ExtremePlacementsDrawOnlyOnTheStageAndTheFuzzSeedsDrawWithoutHarm) {
  MovieData m = test::fixtureMovie();
  m.background = 0;  // none: what lies outside the shapes stays black
  MovieShape star;
  star.kind = MovieShapeKind::Polygon;
  star.color = 0x80ffffff;
  for (int i = 0; i < 4096; ++i) {
    float r = i % 2 ? 30.0f : 90.0f, t = 6.2831853f * static_cast<float>(i) / 4096;
    star.points.push_back({r * std::cos(t), r * std::sin(t)});
  }
  star.triangles = {0, 1, 2};
  m.shapes.push_back(star);
  const float far = 100000;
  m.layers = {
      layer(0, -far, -far, far, 33),   // a rectangle as big as the format allows, turned
      layer(1, 100, 50, 1e-5f),        // an ellipse squashed to nothing
      layer(3, 50, 50, far, 1),        // the picture blown up past the stage
      layer(3, 20, 20, 1e-4f, 0),      // and shrunk below a pixel
      layer(4, 100, 50, 1000, 179),    // the text line huge, nearly upside down
      layer(4, 0, 0, 0.01f),           // and too small to render
      layer(5, 100, 50, 1, 7, 0.75f),  // 4096 points
  };
  m.layers[2].keys[0].scaleY = 1e-5f;  // squashed flat in one direction only
  ASSERT_TRUE(rig.load(m)) << rig.lastError;
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  for (double scale : {1.0, -1.5, 0.001, 1000.0}) {
    SCOPED_TRACE(scale);
    place(300, 200, scale);
    off.draw(rig.stage);
    // The stage spans 200 x 100 units from (300, 200); nothing is drawn beyond it.
    const double x0 = std::min(300.0, 300 + 200 * scale), x1 = std::max(300.0, 300 + 200 * scale);
    const double y0 = std::min(200.0, 200 + 100 * scale), y1 = std::max(200.0, 200 + 100 * scale);
    int outside = 0;
    const test::Picture shot = test::snapshot(off);
    for (int y = 0; y < shot.h; y += 3)
      for (int x = 0; x < shot.w; x += 3)
        if ((x + 0.5 < x0 || x + 0.5 > x1 || y + 0.5 < y0 || y + 0.5 > y1) && rgb(shot.at(x, y)) != 0) ++outside;
    EXPECT_EQ(outside, 0);
  }

  const std::filesystem::path seeds = std::filesystem::path(KAHKESHAN_SOURCE_DIR) / "tests/fuzz/movie/corpus";
  int drawn = 0;
  for (const auto& e : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!rig.loadBytes(bytes)) continue;
    for (int frame : {1, 2, 30, 1000}) {
      rig.loader->gotoAndStop(frame);
      off.draw(rig.stage);
    }
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
}

// A movie loaded into the holder where the unloaded one lay in memory, on the same frame,
// is another picture: the digest the window compares tells them apart.
TEST_F(MoviePixels, AMovieLoadedWhereAnUnloadedOneLayChangesTheDigest) {
  struct Still : MoviePlayback {
    int currentFrame() const override { return 1; }
    int totalFrames() const override { return 1; }
  };
  alignas(Still) unsigned char place[sizeof(Still)];
  auto inPlace = [&] { return std::shared_ptr<Still>(new (place) Still, [](Still* s) { s->~Still(); }); };
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  Renderer& r = *off.renderer();
  rig.holder->width = 200, rig.holder->height = 100;  // as a loaded movie makes it
  auto first = inPlace();
  rig.holder->movie = first;
  off.draw(rig.stage);
  const std::uint64_t shown = r.signature(rig.stage);
  EXPECT_EQ(r.signature(rig.stage), shown) << "the same movie, the same digest";
  first.reset();
  auto second = inPlace();  // at the same address
  rig.holder->movie = second;
  EXPECT_NE(r.signature(rig.stage), shown);
  off.draw(rig.stage);
  const std::uint64_t now = r.signature(rig.stage);
  off.draw(rig.stage);
  EXPECT_EQ(r.signature(rig.stage), now) << "once drawn, it rests";
}

class MovieInTheWindow : public MoviePixels {
 protected:
  void open(int w, int h) {
    system = std::make_unique<HeadlessSystem>(rig.loop, rig.log, true);
    std::string error;
    AppWindow::Options options;
    options.width = w;
    options.height = h;
    window = AppWindow::open(rig.stage, *system, doc, kAssets, options, error);
    ASSERT_TRUE(window) << error;
  }
  std::unique_ptr<HeadlessSystem> system;
  std::unique_ptr<AppWindow> window;
};

TEST_F(MovieInTheWindow, TheWindowShowsTheFrameTheScreenshotHasAndRestsWhileTheMovieIsStopped) {
  open(1024, 768);
  place(100, 50, 2);
  ASSERT_TRUE(rig.load(turnedAndSeeThrough())) << rig.lastError;
  rig.loader->stop();
  test::TempDir dir("movie_window");
  std::string png = (dir.path() / "window.png").string(), error;
  ASSERT_TRUE(window->screenshot(png, error)) << error;
  SDL_Surface* saved = IMG_Load(png.c_str());
  ASSERT_NE(saved, nullptr);
  const test::Picture shot = test::fromSurface(saved);
  SDL_FreeSurface(saved);
  OffscreenRenderer off(doc, kAssets);
  off.draw(rig.stage);
  const test::Picture want = test::snapshot(off);
  ASSERT_EQ(shot.px.size(), want.px.size());
  int differing = 0;
  for (std::size_t i = 0; i < shot.px.size(); ++i)
    if (!test::near(shot.px[i], want.px[i], 1)) ++differing;
  EXPECT_EQ(differing, 0) << "the window's pixels are the offscreen frame's";

  // Stopped, the movie draws nothing new; a frame moved to draws once.
  const std::uint64_t drawn = window->framesDrawn();
  for (int i = 0; i < 5; ++i) {
    rig.loop.tickFrames(1);
    EXPECT_FALSE(window->drawFrame()) << "tick " << i;
  }
  EXPECT_EQ(window->framesDrawn(), drawn);
  rig.loader->gotoAndStop(4);
  EXPECT_TRUE(window->drawFrame());
  EXPECT_FALSE(window->drawFrame());
  rig.loader->play();
  rig.loop.tickFrames(1);
  EXPECT_TRUE(window->drawFrame()) << "playing, each tick draws";
}

TEST_F(MovieInTheWindow, AnotherMovieLoadedOnTheSameFrameIsShown) {
  open(1024, 768);
  place(100, 50, 2);
  MovieData red = test::fixtureMovie(), white = red;
  red.background = 0xffff0000;
  white.background = 0xffffffff;
  ASSERT_TRUE(rig.load(red)) << rig.lastError;
  rig.loader->stop();
  ASSERT_TRUE(window->drawFrame());
  // The new movie's runtime may well take the unloaded one's place in memory.
  ASSERT_TRUE(rig.load(white)) << rig.lastError;
  rig.loader->stop();
  ASSERT_EQ(rig.loader->currentFrame(), 1);
  EXPECT_TRUE(window->drawFrame()) << "the new movie is drawn";
  const test::Picture shown = test::fromSurface(SDL_GetWindowSurface(window->sdlWindow()));
  EXPECT_EQ(rgb(shown.at(300, 200)), 0xffffffu);
}

TEST_F(MovieInTheWindow, TheLetterboxBarsStayClearOfAMovieHangingOffTheLayout) {
  open(1024, 600);  // the 1024 x 768 layout at 600 / 768, bars left and right
  MovieData m = test::fixtureMovie();
  m.background = 0xff0000ff;
  m.layers = {layer(0, -50, 10, 20)};  // a red rectangle reaching past the stage's left edge
  place(-150, 300, 3);                 // the stage from layout x -150: its left part is off the layout
  ASSERT_TRUE(rig.load(m)) << rig.lastError;
  rig.loader->stop();
  ASSERT_TRUE(window->drawFrame());
  const Letterbox& box = window->renderer().letterbox();
  ASSERT_GT(box.offsetX, 50);
  SDL_Surface* surface = SDL_GetWindowSurface(window->sdlWindow());
  ASSERT_NE(surface, nullptr);
  const test::Picture shown = test::fromSurface(surface);
  const int bar = static_cast<int>(std::floor(box.offsetX));
  const int y = static_cast<int>(box.offsetY + 400 * box.scale);
  EXPECT_EQ(rgb(shown.at(bar - 1, y)), 0u) << "the bar";
  EXPECT_EQ(rgb(shown.at(bar + 1, y)), 0xff0000u) << "the movie from the layout's edge on";
}

}  // namespace
}  // namespace kh
