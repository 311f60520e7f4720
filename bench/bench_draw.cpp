// Drawing cost at the layout size (software renderer, one core): a screen as busy as the
// busiest lesson page (40 item buttons, 30 star badges, texts, a back control), a frame of
// the main menu's carousel in motion (the planet strip drawn through its scroll window
// over the menu's controls), offscreen and in the app's window, and what a frame at rest
// costs: the digest of the drawn state that the window compares instead of drawing.
// Run it on one core: taskset -c 2 build/bench/bench_draw
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <cmath>

#include "app/app_shell.h"
#include "frontend/renderer.h"
#include "frontend/window.h"
#include "platform/base/clock.h"
#include "platform/base/debug_log.h"
#include "platform/display/screen_document.h"
#include "platform/loop/event_loop.h"
#include "platform/media/system.h"
#include "support/bench_figures.h"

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

// The real main menu: the app itself, headless on the virtual clock with no server, run
// from launch to "maina", whose set-up places the screen's controls and makes the strip
// `holder` of the eight planets seen through its window.
struct RealMenu {
  std::filesystem::path storage = std::filesystem::temp_directory_path() / "kh-bench-draw";
  std::unique_ptr<kh::Platform> platform;
  std::unique_ptr<kh::AppShell> app;

  RealMenu() {
    std::filesystem::remove_all(storage);
    kh::AppPaths paths{KAHKESHAN_APPDIR, storage};
    std::string error;
    auto doc = kh::Platform::loadDocument(paths, error);
    if (!doc) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    kh::Settings s = kh::Settings::defaults();
    s.content_server = s.panel_server = s.report_server = "https://127.0.0.1:9";
    platform = std::make_unique<kh::Platform>(s, paths, std::move(*doc), kh::PlatformOptions(kh::ClockKind::Virtual));
    app = std::make_unique<kh::AppShell>(*platform);
    kh::AppShell* a = app.get();
    platform->loop.setFrameHandler([a] { a->frameTick(); });
    app->start();
    for (int i = 0; i < 200 && app->currentLabel() != "maina"; ++i) {
      platform->loop.settle(5000);
      platform->loop.tickFrames(1);
    }
    if (app->currentLabel() != "maina") {
      std::fprintf(stderr, "the app did not reach the main menu\n");
      std::exit(1);
    }
  }
  ~RealMenu() {
    app.reset();
    platform.reset();
    std::filesystem::remove_all(storage);
  }
  kh::Stage& stage() { return platform->stage; }
  // One frame of a slide: the pupil swipes on whenever the window has come to rest, back
  // and forth over the strip, so most frames show two planets.
  void frame() {
    kh::MainMenu& menu = app->mainMenu();
    const double target = menu.index() * stage().width();
    if (std::abs(target - menu.carousel().position()) < 1) stage().swipe(menu.index() == 7 ? 1 : forward_ ? -1 : 1);
    if (menu.index() == 7) forward_ = false;
    if (menu.index() == 0) forward_ = true;
    platform->loop.tickFrames(1);
  }
  bool forward_ = true;
};

void BM_CarouselInMotion(benchmark::State& state) {
  RealMenu menu;
  kh::OffscreenRenderer off(document(), kAssets);
  off.draw(menu.stage());
  for (auto _ : state) {
    menu.frame();
    off.draw(menu.stage());
    benchmark::DoNotOptimize(off.pixel(512, 384));
  }
  state.counters["controls"] = off.renderer()->drawnCount();
}
BENCHMARK(BM_CarouselInMotion)->Unit(benchmark::kMillisecond);

// The same in the app's window (SDL's dummy video driver: the window's own pixel format
// and software renderer, without a display server's copy), drawn and shown each frame.
void BM_CarouselInWindow(benchmark::State& state) {
  RealMenu menu;
  std::string error;
  auto window = kh::AppWindow::open(menu.stage(), *menu.platform->system, document(), kAssets, {}, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  window->drawFrame();
  for (auto _ : state) {
    menu.frame();
    benchmark::DoNotOptimize(window->drawFrame());
  }
  state.counters["software"] = window->softwareRenderer();
}
BENCHMARK(BM_CarouselInWindow)->Unit(benchmark::kMillisecond);

// The busiest screen of the real app: every labelled screen entered in turn (from the main
// menu, as a planet tap leaves it), drawn once, and the one with the most controls drawn
// is timed. Missing lessons show their download buttons, so the book screens are full.
std::string gBusiestLabel;
double gBusiestMs = -1;
void BM_BusiestScreen(benchmark::State& state) {
  RealMenu menu;
  kh::OffscreenRenderer off(document(), kAssets);
  const kh::Timeline& timeline = menu.platform->timeline;
  std::string busiest;
  int most = -1;
  for (int p = 1; p <= timeline.totalPositions(); ++p) {
    const std::string label = timeline.labelAt(p);
    if (label.empty() || timeline.positionOf(label) != p || label == "maina") continue;
    menu.app->goToScreen("maina");
    menu.platform->loop.drain();
    menu.app->leaveMainMenu();
    menu.app->goToScreen(label);
    menu.platform->loop.drain();
    off.draw(menu.stage());
    if (off.renderer()->drawnCount() > most) {
      most = off.renderer()->drawnCount();
      busiest = label;
    }
  }
  menu.app->goToScreen("maina");
  menu.platform->loop.drain();
  menu.app->leaveMainMenu();
  menu.app->goToScreen(busiest);
  menu.platform->loop.drain();
  off.draw(menu.stage());
  for (auto _ : state) {
    off.draw(menu.stage());
    benchmark::DoNotOptimize(off.pixel(512, 384));
  }
  gBusiestLabel = busiest;
  state.SetLabel(busiest);
  state.counters["controls"] = off.renderer()->drawnCount();
}
BENCHMARK(BM_BusiestScreen)->Unit(benchmark::kMillisecond);

void BM_MainMenuAtRestDigest(benchmark::State& state) {
  RealMenu menu;
  kh::OffscreenRenderer off(document(), kAssets);
  off.draw(menu.stage());
  for (auto _ : state) benchmark::DoNotOptimize(off.renderer()->signature(menu.stage()));
}
BENCHMARK(BM_MainMenuAtRestDigest)->Unit(benchmark::kMicrosecond);

// Keeps the busiest screen's CPU time per draw (what other work on a shared machine
// disturbs least) beside the usual console lines.
class Collecting : public benchmark::ConsoleReporter {
 public:
  Collecting() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.benchmark_name() == "BM_BusiestScreen" && r.iterations > 0)
        gBusiestMs = r.cpu_accumulated_time * 1000 / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (gBusiestMs >= 0) {
    cpu_set_t set;
    const bool oneCore = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
    // A frame at 60 a second leaves 16.7 ms; the draw must leave most of it to the rest.
    kh::test::printFigure("busiest screen draw (" + gBusiestLabel + ", 1024x768, software)",
                          kh::test::fixed(gBusiestMs, 2) + " ms " + (oneCore ? "on 1 core" : "unpinned") + " of " +
                              std::to_string(std::thread::hardware_concurrency()),
                          "-", "-", "< 8 ms", gBusiestMs < 8);
  }
  benchmark::Shutdown();
  return 0;
}
