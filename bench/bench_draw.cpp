// Drawing cost offscreen at the layout size (software renderer, one core): a screen as
// busy as the busiest lesson page (40 item buttons, 30 star badges, texts, a back
// control) and a frame of the main menu's carousel in motion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/renderer.h"
#include "platform/screen_document.h"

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

void BM_CarouselInMotion(benchmark::State& state) {
  auto& doc = document();
  kh::Stage stage(doc.width, doc.height);
  kh::ScreenPlacer placer(stage, doc);
  placer.arrive(0, 84);
  auto holder = kh::Control::make("holder", kh::ControlKind::Container);
  for (int n = 1; n <= 8; ++n) {
    auto p = doc.makeSymbol("PLANET" + std::to_string(n));
    p->x = doc.width * (n - 1) + doc.width / 2;
    p->y = doc.height / 2;
    holder->addChild(p);
  }
  stage.root().insertChild(holder, 1);
  kh::OffscreenRenderer off(doc, kAssets);
  off.draw(stage);
  double target = doc.width * 3, x = 0;
  for (auto _ : state) {
    // The window eases towards planet 4 and starts again: two planets in view most frames.
    x += (target - x) * 0.2;
    if (target - x < 1) x = 0;
    holder->x = -x;
    off.draw(stage);
    benchmark::DoNotOptimize(off.pixel(512, 384));
  }
}
BENCHMARK(BM_CarouselInMotion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
