// Drawing cost at the layout size (software renderer, one core): a screen as busy as the
// busiest lesson page (40 item buttons, 30 star badges, texts, a back control), a frame of
// the main menu's carousel in motion (the planet strip drawn through its scroll window
// over the menu's controls), offscreen and in the app's window, and what a frame at rest
// costs: the digest of the drawn state that the window compares instead of drawing.
// Run it on one core: taskset -c 2 build/bench/bench_draw
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/renderer.h"
#include "frontend/window.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/event_loop.h"
#include "platform/screen_document.h"
#include "platform/system.h"

namespace {

const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";

kh::ScreenDocument& document() {
  static kh::ScreenDocument doc = [] {
    std::string error;
    auto d = kh::ScreenDocument::load(kAssets / "screens.json", error);
    if (!d) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    // The lesson pages' star badges and item buttons use these keys.
    return *d;
  }();
  return doc;
}

std::shared_ptr<kh::Control> make(const std::string& name, kh::ControlKind kind, double x, double y, double w, double h,
                                  const std::string& art) {
  auto c = kh::Control::make(name, kind);
  c->x = x, c->y = y, c->width = w, c->height = h, c->art = art;
  return c;
}

void BM_BusyLessonPage(benchmark::State& state) {
  auto& doc = document();
  kh::Stage stage(doc.width, doc.height);
  stage.root().addChild(make("bg_lesson", kh::ControlKind::Picture, 0, 0, 1024, 768, "bg_lesson5"));
  stage.root().addChild(make("back", kh::ControlKind::Button, 24, 18, 96, 96, "back"));
  auto title = make("lesson_title", kh::ControlKind::Text, 160, 24, 704, 80, "");
  title->text = "olum 5";
  title->fontSize = 44;
  stage.root().addChild(title);
  for (int i = 0; i < 40; ++i) {
    double x = 40 + (i % 5) * 196, y = 130 + (i / 5) * 78;
    auto item = make("o_f5_i" + std::to_string(i), kh::ControlKind::Button, x, y, 180, 50, "tile");
    auto label = make("label", kh::ControlKind::Text, 0, 0, 180, 50, "");
    label->text = "item " + std::to_string(i + 1);
    label->fontSize = 22;
    label->interactive = false;
    item->addChild(label);
    stage.root().addChild(item);
    if (i < 30) {
      auto star = make("o_f5_s" + std::to_string(i), kh::ControlKind::Clip, x + 30, y + 50, 120, 26, "star");
      star->totalFrames = 5;
      star->frame = 1 + i % 5;
      stage.root().addChild(star);
    }
  }
  kh::OffscreenRenderer off(doc, kAssets);
  off.draw(stage);  // load textures and texts once
  for (auto _ : state) {
    off.draw(stage);
    benchmark::DoNotOptimize(off.pixel(512, 384));
  }
  state.counters["controls"] = off.renderer()->drawnCount();
}
BENCHMARK(BM_BusyLessonPage)->Unit(benchmark::kMillisecond);

// The main menu as the app builds it: the screen's controls placed from the document,
// the strip `holder` of the eight planet symbols on top, seen through its window.
std::shared_ptr<kh::Control> mainMenu(kh::Stage& stage) {
  auto& doc = document();
  kh::ScreenPlacer placer(stage, doc);
  placer.arrive(0, 84);
  auto holder = kh::Control::make("holder", kh::ControlKind::Container);
  for (int n = 1; n <= 8; ++n) {
    auto p = doc.makeSymbol("PLANET" + std::to_string(n));
    p->x = doc.width * (n - 1) + doc.width / 2;
    p->y = doc.height / 2;
    holder->addChild(p);
  }
  stage.putOnTop(holder);
  holder->scrollRect = kh::Rect{0, 0, doc.width, doc.height};
  return holder;
}

// The window eases towards planet 4 and starts again: two planets in view most frames.
void slide(kh::Control& holder, double& currentX) {
  const double W = document().width, target = W * 3;
  currentX += (target - currentX) * 0.2;
  if (target - currentX < 1) currentX = 0;
  holder.scrollRect = kh::Rect{currentX, 0, W, document().height};
}

void BM_CarouselInMotion(benchmark::State& state) {
  auto& doc = document();
  kh::Stage stage(doc.width, doc.height);
  auto holder = mainMenu(stage);
  kh::OffscreenRenderer off(doc, kAssets);
  off.draw(stage);
  double currentX = 0;
  for (auto _ : state) {
    slide(*holder, currentX);
    off.draw(stage);
    benchmark::DoNotOptimize(off.pixel(512, 384));
  }
  state.counters["controls"] = off.renderer()->drawnCount();
}
BENCHMARK(BM_CarouselInMotion)->Unit(benchmark::kMillisecond);

// The same in the app's window (SDL's dummy video driver: the window's own pixel format
// and software renderer, without a display server's copy), drawn and shown each frame.
void BM_CarouselInWindow(benchmark::State& state) {
  auto& doc = document();
  kh::Stage stage(doc.width, doc.height);
  auto holder = mainMenu(stage);
  kh::VirtualClock clock;
  kh::EventLoop loop(clock, 30);
  kh::DebugLog log;
  kh::HeadlessSystem system(loop, log, true);
  std::string error;
  auto window = kh::AppWindow::open(stage, system, doc, kAssets, {}, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  window->drawFrame();
  double currentX = 0;
  for (auto _ : state) {
    slide(*holder, currentX);
    benchmark::DoNotOptimize(window->drawFrame());
  }
  state.counters["software"] = window->softwareRenderer();
}
BENCHMARK(BM_CarouselInWindow)->Unit(benchmark::kMillisecond);

void BM_MainMenuAtRestDigest(benchmark::State& state) {
  auto& doc = document();
  kh::Stage stage(doc.width, doc.height);
  mainMenu(stage);
  kh::OffscreenRenderer off(doc, kAssets);
  off.draw(stage);
  for (auto _ : state) benchmark::DoNotOptimize(off.renderer()->signature(stage));
}
BENCHMARK(BM_MainMenuAtRestDigest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
