/*
 * Builds small movies in memory and loads them on a virtual clock. The WAV and PNG makers supply
 * the media inside the movie data, and writeMovie turns that data into file bytes, so a movie made
 * here goes through the loader just as raw bytes do. The rig hands the bytes to the loader and
 * drains the loop, so the outcome is recorded before the call returns.
 */
#include "movie_fixture.h"

#include <gtest/gtest.h>

#include "platform/media/image.h"
#include "platform/movie/movie_picture.h"
#include "platform/movie/movie_writer.h"

namespace kh::test {

ScreenDocument smallDocument() {
  std::string error;
  auto doc = ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],"art":{},
      "fonts":{"glyph":"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
               "latin":"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}})",
                                   error);
  // A non-fatal check, since ASSERT cannot be used in a function that returns a value; after a
  // failure the caller gets an empty document.
  EXPECT_TRUE(doc) << error;
  return doc ? *doc : ScreenDocument{};
}

namespace {
void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}
}  // namespace

std::string silentWav(std::size_t samples) {
  std::string w = "RIFF";
  // The RIFF size counts what follows its own 8 bytes: 4 for "WAVE", 24 for the format chunk, 8
  // for the data header, then one byte a sample. For 16 samples that is 52, in a file of 60 bytes.
  put32(w, static_cast<std::uint32_t>(36 + samples));
  w += "WAVEfmt ";
  put32(w, 16);
  put16(w, 1);
  put16(w, 1);
  put32(w, 8000);
  put32(w, 8000);
  put16(w, 1);
  put16(w, 8);
  w += "data";
  put32(w, static_cast<std::uint32_t>(samples));
  // Eight-bit WAV samples are unsigned, so silence is the midpoint 0x80, not zero.
  w.append(samples, '\x80');
  return w;
}

std::string solidPng(int w, int h, std::uint32_t argb) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), argb);
  return encodePng(img);
}

MovieData fixtureMovie() {
  MovieData m;
  m.width = 200;
  m.height = 100;
  m.fps = 30;
  m.frameCount = 10;
  m.background = 0xff102030;
  MoviePicture pic;
  pic.width = 4;
  pic.height = 4;
  pic.png = solidPng(4, 4, 0xff00ff00);
  m.pictures.push_back(pic);
  m.sounds = {silentWav(16), silentWav(32)};

  MovieShape rect;
  rect.kind = MovieShapeKind::Rect;
  rect.x = 0, rect.y = 0, rect.w = 20, rect.h = 10;
  rect.color = 0xffff0000;
  MovieShape ellipse = rect;
  ellipse.kind = MovieShapeKind::Ellipse;
  MovieShape poly;
  poly.kind = MovieShapeKind::Polygon;
  poly.points = {{0, 0}, {10, 0}, {5, 8}};
  poly.triangles = {0, 1, 2};
  poly.color = 0xff0000ff;
  MovieShape picture;
  picture.kind = MovieShapeKind::Picture;
  picture.picture = 0;
  picture.w = 8, picture.h = 8;
  MovieShape text;
  text.kind = MovieShapeKind::Text;
  text.text = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 ok";  // "salaam ok"
  text.w = 100, text.h = 20;
  text.fontSize = 16;
  m.shapes = {rect, ellipse, poly, picture, text};

  MovieLayer moving;
  moving.shape = 0;
  moving.lastFrame = 10;
  MovieKey k1;
  k1.frame = 1;
  k1.tween = true;
  MovieKey k2;
  k2.frame = 10;
  k2.x = 90;
  moving.keys = {k1, k2};
  MovieLayer title;
  title.shape = 4;
  title.lastFrame = 10;
  title.keys = {MovieKey{}};
  MovieLayer shortLived;
  shortLived.shape = 3;
  shortLived.lastFrame = 5;
  MovieKey k3;
  k3.frame = 3;
  k3.x = 50;
  k3.y = 50;
  shortLived.keys = {k3};
  m.layers = {moving, title, shortLived};
  return m;
}

MovieAction act(MovieActionOp op, int frame, int sound) {
  MovieAction a;
  a.op = op;
  a.frame = frame;
  a.sound = sound;
  return a;
}

MovieAction evaluateAct(std::array<double, 8> numbers) {
  MovieAction a;
  a.op = MovieActionOp::Evaluate;
  a.numbers = numbers;
  return a;
}

MovieRig::MovieRig() {
  holder = Control::make("loader", ControlKind::Movie);
  holder->x = 20;
  holder->scaleX = holder->scaleY = 1.2;
  stage.putOnTop(holder);
  loop.setFrameHandler([this] { stage.frame(); });
  // Made last because it takes the holder created above. The frame handler captures this, so the
  // rig has to stay where it was built.
  loader = std::make_unique<MovieLoader>(loop, stage, sound, log, holder, &host);
}

bool MovieRig::load(const MovieData& movie) { return loadBytes(writeMovie(movie)); }

// The completion keeps its result in the rig's fields, and draining the loop lets it run before
// they are read. The count goes up with each completion, so a test can tell one call from none or
// two.
bool MovieRig::loadBytes(std::string bytes) {
  loader->load(std::move(bytes), [this](bool ok, const std::string& error) {
    ++completions;
    lastOk = ok;
    lastError = error;
  });
  loop.drain();
  return lastOk && loader->loaded();
}

}  // namespace kh::test
