// Movie runtime costs, on one core (the process is pinned to one CPU):
//   1. loading a 5 MB movie (parse, pictures decoded, first frame resolved)   goal < 10 ms
//      (and, apart, the decoding of its sixteen pictures)
//   2. moving on one frame with 500 display objects (tick + display list)     goal < 1 ms
//   3. drawing that frame offscreen at the layout size (software renderer)    goal < 4 ms
//      (with small objects; large ones that cover the stage 2.5 times over, and a frame with
//      no layers at all: the screen's clear, the stage's background and the present)
//
// Where the time goes (valgrind --tool=callgrind counts instructions repeatably): loading is
// the pictures' decoding (PNG reading, mostly undoing the Paeth filter), copying the four
// sounds out of the file (with the page faults of fresh memory) and, far behind, the rest of
// the parse; drawing is blending the shapes' spans, sampling pictures and text lines, and
// the fixed cost of the output's clear and the stage's background (3 MB written a frame).
//
//   bench_movie [ROUNDS=20]
//
// The 5 MB movie is what a long lesson movie holds: four narration sounds of about 1.1 MB,
// sixteen 128x128 pictures, 600 shapes and 500 layers over 300 frames, areas and actions.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frontend/renderer.h"
#include "platform/base/debug_log.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/loop/event_loop.h"
#include "platform/media/sound.h"
#include "platform/movie/movie_loader.h"
#include "platform/movie/movie_picture.h"
#include "platform/movie/movie_writer.h"
#include "support/bench_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string wavOfSize(std::size_t samples, std::uint32_t seed) {
  std::string w = "RIFF";
  auto put32 = [&w](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put32(static_cast<std::uint32_t>(36 + samples));
  w += "WAVEfmt ";
  put32(16);
  w += std::string("\x01\x00\x01\x00", 4);
  put32(22050);
  put32(22050);
  w += std::string("\x01\x00\x08\x00", 4);
  w += "data";
  put32(static_cast<std::uint32_t>(samples));
  for (std::size_t i = 0; i < samples; ++i) {
    seed = seed * 1664525u + 1013904223u;
    w += static_cast<char>(128 + static_cast<int>(60 * std::sin(static_cast<double>(i) * 0.05)) +
                           static_cast<int>((seed >> 28) & 3));
  }
  return w;
}

std::string picturePng(int size, int k) {
  kh::Image img;
  img.width = img.height = size;
  img.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double d = std::hypot(x - size / 2.0, y - size / 2.0);
      auto a = static_cast<std::uint32_t>(std::clamp(255.0 * (size / 2.0 - d) / 4.0, 0.0, 255.0));
      img.pixels[static_cast<std::size_t>(y * size + x)] =
          (a << 24) | (static_cast<std::uint32_t>((x * 3 + k * 40) & 0xff) << 16) |
          (static_cast<std::uint32_t>((y * 2 + k * 17) & 0xff) << 8) | 0x60;
    }
  return kh::encodePng(img);
}

kh::MovieData bigMovie(int layers, bool withMedia, int minSize = 10, int sizeRange = 30) {
  kh::MovieData m;
  m.width = 800;
  m.height = 600;
  m.fps = 30;
  m.frameCount = 300;
  m.background = 0xffeef6ff;
  if (withMedia) {
    for (int k = 0; k < 16; ++k) {
      kh::MoviePicture p;
      p.width = p.height = 128;
      p.png = picturePng(128, k);
      m.pictures.push_back(std::move(p));
    }
    for (int k = 0; k < 4; ++k) m.sounds.push_back(wavOfSize(1200 * 1000, static_cast<std::uint32_t>(k + 1)));
  } else {
    kh::MoviePicture p;
    p.width = p.height = 128;
    p.png = picturePng(128, 0);
    m.pictures.push_back(std::move(p));
    m.sounds.push_back(wavOfSize(1000, 1));
  }
  std::uint32_t r = 12345;
  auto rnd = [&r](int n) {
    r = r * 1103515245u + 12345u;
    return static_cast<int>((r >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int k = 0; k < 600; ++k) {
    kh::MovieShape s;
    int kind = k % 20 == 19 ? 4 : k % 20 == 18 ? 3 : k % 3;  // mostly rects, ellipses and stars
    float size = static_cast<float>(minSize + rnd(sizeRange));
    s.x = -size, s.y = -size, s.w = 2 * size, s.h = 2 * size;
    s.color = 0xff000000u | static_cast<std::uint32_t>(rnd(0xffffff));
    if (kind == 0) s.kind = kh::MovieShapeKind::Rect;
    if (kind == 1) s.kind = kh::MovieShapeKind::Ellipse;
    if (kind == 2) {
      s.kind = kh::MovieShapeKind::Polygon;
      for (int i = 0; i < 10; ++i) {
        float rr = i % 2 ? size * 0.45f : size, t = 3.14159f * static_cast<float>(i) / 5;
        s.points.push_back({rr * std::cos(t), rr * std::sin(t)});
      }
      for (std::uint16_t i = 1; i + 1 < 10; ++i)
        s.triangles.insert(s.triangles.end(), {0, i, static_cast<std::uint16_t>(i + 1)});
    }
    if (kind == 3) {
      s.kind = kh::MovieShapeKind::Picture;
      s.picture = rnd(static_cast<int>(m.pictures.size()));
    }
    if (kind == 4) {
      s.kind = kh::MovieShapeKind::Text;
      s.text = k % 40 == 19 ? "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85" : "label";
      s.fontSize = 20;
      s.w = 120, s.h = 30, s.x = -60, s.y = -15;
    }
    m.shapes.push_back(std::move(s));
  }
  for (int k = 0; k < layers; ++k) {
    kh::MovieLayer l;
    l.shape = rnd(600);
    l.lastFrame = 300;
    for (int f : {1, 100, 200, 300}) {
      kh::MovieKey key;
      key.frame = f;
      key.tween = f < 300;
      key.x = static_cast<float>(rnd(800));
      key.y = static_cast<float>(rnd(600));
      key.rotation = static_cast<float>(rnd(360));
      key.scaleX = key.scaleY = 0.6f + static_cast<float>(rnd(80)) / 100;
      key.alpha = 0.5f + static_cast<float>(rnd(50)) / 100;
      l.keys.push_back(key);
    }
    m.layers.push_back(std::move(l));
  }
  for (int f = 1; f <= 300; f += 30) {
    kh::MovieAction a;
    a.op = kh::MovieActionOp::PlaySound;
    a.sound = 0;
    m.frameActions.push_back({f, {a}});
  }
  for (int k = 0; k < 10; ++k) {
    kh::MovieArea a;
    a.name = "area" + std::to_string(k);
    a.x = static_cast<float>(70 * k), a.y = 500, a.w = 60, a.h = 60;
    a.firstFrame = 1, a.lastFrame = 300;
    m.areas.push_back(std::move(a));
  }
  return m;
}

struct Rig {
  kh::VirtualClock clock;
  kh::EventLoop loop{clock, 30};
  kh::Stage stage{1024, 768};
  kh::DebugLog log;
  kh::RecordingSound sound{log};
  std::shared_ptr<kh::Control> holder = kh::Control::make("loader", kh::ControlKind::Movie);
  kh::MovieLoader loader{loop, stage, sound, log, holder};
  Rig() {
    holder->x = 20;
    holder->scaleX = holder->scaleY = 1.2;
    stage.putOnTop(holder);
    loop.setFrameHandler([this] { stage.frame(); });
  }
};

}  // namespace

using kh::test::median;

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;

  // 1. Loading a 5 MB movie.
  const std::string big = kh::writeMovie(bigMovie(500, true));
  std::vector<double> loads;
  for (int i = 0; i < rounds; ++i) {
    Rig rig;
    std::string bytes = big;
    auto t = Clock::now();
    rig.loader.load(std::move(bytes));
    rig.loop.drain();
    if (!rig.loader.loaded() || !rig.holder->movie.lock()->scene()) {
      std::fprintf(stderr, "the big movie did not load\n");
      return 1;
    }
    loads.push_back(msSince(t));
  }

  // The same movie's pictures decoded on their own.
  const kh::MovieData media = bigMovie(0, true);
  std::vector<double> decodes;
  for (int i = 0; i < rounds; ++i) {
    auto t = Clock::now();
    for (const auto& p : media.pictures) {
      std::string why;
      if (!kh::decodeMoviePng(p.png, p.width, p.height, why)) {
        std::fprintf(stderr, "a picture did not decode: %s\n", why.c_str());
        return 1;
      }
    }
    decodes.push_back(msSince(t));
  }

  std::string error;
  auto doc = kh::ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],"art":{},
      "fonts":{"glyph":"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
               "latin":"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}})",
                                       error);
  kh::OffscreenRenderer off(*doc, KAHKESHAN_APPDIR "/assets");
  if (!off.ok()) return 1;
  struct Frame {
    double tick, draw, drawBest, shown;
  };
  // 2. and 3.: moving on one frame (tick and display list) with 500 layers shown, and
  // drawing it. Small objects (radius 4..16 movie pixels, as confetti, letters and dots) and,
  // for comparison, large ones (10..40) that cover the stage two and a half times over.
  auto measure = [&](int minSize, int range, const char* png, int layers = 500) {
    Rig rig;
    rig.loader.load(kh::writeMovie(bigMovie(layers, false, minSize, range)));
    rig.loop.drain();
    auto playback = rig.holder->movie.lock();
    const int ticks = 3000;
    auto t = Clock::now();
    std::size_t shown = 0;
    for (int i = 0; i < ticks; ++i) {
      rig.stage.frame();
      shown += playback->scene()->items.size();
    }
    Frame f{msSince(t) / ticks, 0, 0, static_cast<double>(shown) / ticks};
    for (int i = 0; i < 10; ++i) off.draw(rig.stage);  // textures made once
    std::vector<double> draws;
    for (int i = 0; i < rounds * 10; ++i) {
      rig.stage.frame();
      auto d = Clock::now();
      off.draw(rig.stage);
      draws.push_back(msSince(d));
    }
    off.savePng(std::string(KAHKESHAN_TEST_OUTPUT "/") + png, error);
    f.draw = median(draws);
    f.drawBest = *std::min_element(draws.begin(), draws.end());
    return f;
  };
  Frame small = measure(4, 12, "bench_movie_small.png");
  Frame large = measure(10, 30, "bench_movie_large.png");
  Frame empty = measure(4, 12, "bench_movie_empty.png", 0);

  std::printf("pinned to one core: %s\n", pinned ? "yes" : "no");
  std::printf(
      "load 5 MB movie (%.2f MB, parse + pictures + first frame): median %.2f ms, best %.2f ms (goal < 10 ms)\n",
      static_cast<double>(big.size()) / 1e6, median(loads), *std::min_element(loads.begin(), loads.end()));
  std::printf("  of which decoding its 16 pictures of 128x128: median %.2f ms\n", median(decodes));
  std::printf("frame advance, 500 layers (%.0f shown): %.4f ms per frame (goal < 1 ms)\n", small.shown, small.tick);
  std::printf("draw that frame offscreen 1024x768, small objects: median %.2f ms, best %.2f ms (goal < 4 ms)\n",
              small.draw, small.drawBest);
  std::printf("draw 500 large objects (the stage covered 2.5 times): median %.2f ms, best %.2f ms\n", large.draw,
              large.drawBest);
  std::printf("draw a frame with no layers (clear, background, present): median %.2f ms\n", empty.draw);
  using kh::test::fixed;
  const std::string cores =
      std::string(pinned ? "on 1 core" : "unpinned") + " of " + std::to_string(std::thread::hardware_concurrency());
  kh::test::printFigure("movie load, 5 MB (parse, pictures, first frame)", fixed(median(loads), 2) + " ms " + cores,
                        "-", "-", "< 10 ms", median(loads) < 10);
  kh::test::printFigure("movie frame of 500 objects: advance + draw 1024x768",
                        fixed(small.tick + small.draw, 2) + " ms " + cores, "-", "-", "< 5 ms",
                        small.tick + small.draw < 5);
  return 0;
}
