// A touch screen as first class: synthetic SDL finger events through the input router and
// through the window (the dummy video driver), with the mouse events SDL makes from a
// finger mixed in as a device sends them. Strokes by finger and by mouse give the same
// stage events in stage units; a swipe in from a side edge is the OS back key except on
// the main menu; a portrait screen letterboxes the stage.
#include <gtest/gtest.h>

#include <sstream>

#include "app/app_shell.h"
#include "app/scenario/scenario_runner.h"
#include "counting_system.h"
#include "frontend/input.h"
#include "frontend/window.h"
#include "platform/base/clock.h"
#include "platform/base/debug_log.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/loop/event_loop.h"
#include "platform/media/system.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

namespace fs = std::filesystem;

// One point of a stroke in window coordinates, at a time in ms.
struct At {
  double x, y;
  Uint32 ms;
};

// Plays strokes into a router as a mouse or as a finger would send them. A finger also
// sends the mouse events SDL makes from it (which == SDL_TOUCH_MOUSEID), just before the
// finger's own, as SDL does when its touch-to-mouse hint is on.
// A finger's event at window point p of a w x h window (SDL gives fingers in 0..1).
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, At p, int w, int h) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = static_cast<float>(p.x / w);
  e.tfinger.y = static_cast<float>(p.y / h);
  e.tfinger.timestamp = p.ms;
  return e;
}

// A mouse event of the left button, by the mouse or made by SDL from a finger.
SDL_Event mouseEvent(Uint32 type, At p, bool fromTouch) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(p.y);
    e.motion.timestamp = p.ms;
  } else {
    e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    e.button.timestamp = p.ms;
  }
  return e;
}

struct Hand {
  InputRouter& router;
  int w, h;

  void send(SDL_Event e) { router.handle(e, w, h); }
  SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, At p) const { return kh::fingerEvent(type, id, p, w, h); }
  // The stroke's first point is the press, its last the release, the others moves.
  void finger(const std::vector<At>& stroke, SDL_FingerID id = 7) {
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      Uint32 type = i == 0 ? SDL_FINGERDOWN : i + 1 == stroke.size() ? SDL_FINGERUP : SDL_FINGERMOTION;
      Uint32 mouse = i == 0 ? SDL_MOUSEBUTTONDOWN : i + 1 == stroke.size() ? SDL_MOUSEBUTTONUP : SDL_MOUSEMOTION;
      send(mouseEvent(mouse, stroke[i], true));
      send(fingerEvent(type, id, stroke[i]));
    }
  }
  void mouse(const std::vector<At>& stroke) {
    for (std::size_t i = 0; i < stroke.size(); ++i)
      send(mouseEvent(i == 0                   ? SDL_MOUSEBUTTONDOWN
                      : i + 1 == stroke.size() ? SDL_MOUSEBUTTONUP
                                               : SDL_MOUSEMOTION,
                      stroke[i], false));
  }
};

std::string at(double x, double y) {
  std::ostringstream s;
  s << x << "," << y;
  return s.str();
}

// A stage that writes down what reaches it: presses, releases and clicks of a button and
// of a knob that drags sideways, swipes and back keys.
struct LoggingStage {
  Stage stage{1024, 768};
  test::CountingSystem system;
  InputRouter router{stage, system};
  std::vector<std::string> log;
  Control* knob = nullptr;

  LoggingStage() {
    auto button = Control::make("button", ControlKind::Button);
    button->x = 0, button->y = 0, button->width = 400, button->height = 200;
    auto knobShared = Control::make("knob", ControlKind::Button);
    knobShared->x = 300, knobShared->y = 500, knobShared->width = 40, knobShared->height = 40;
    knob = knobShared.get();
    for (Control* c : {button.get(), knob}) {
      std::string n = c->name();
      c->bind(PointerEventType::Press, "p",
              [this, n](const PointerEvent& e) { log.push_back("press " + n + " " + at(e.stageX, e.stageY)); });
      c->bind(PointerEventType::Release, "r", [this, n](const PointerEvent&) { log.push_back("release " + n); });
      c->bind(PointerEventType::Click, "c", [this, n](const PointerEvent&) { log.push_back("click " + n); });
    }
    knob->bind(PointerEventType::Press, "drag", [this](const PointerEvent&) {
      stage.startDrag(*knob, Rect{100, 500, 800, 0}, /*lockX=*/false, /*lockY=*/true);
    });
    stage.releaseListeners.add("drop", [this](double, double) {
      if (stage.dragged()) log.push_back("knob at " + at(knob->x, knob->y));
      stage.stopDrag();
    });
    stage.root().addChild(button);
    stage.root().addChild(knobShared);
    stage.swipeListeners.add("s", [this](int d) { log.push_back("swipe " + std::to_string(d)); });
    stage.keyListeners.add("k", [this](KeyEvent& k) { log.push_back("key " + k.key); });
  }
};

TEST(Touch, AFingerStrokeIsTheMouseStrokeAndATapCountsOnce) {
  // Window 2048x1536: the stage at scale 2, so window pixels are half as many stage units.
  struct Case {
    const char* what;
    std::vector<At> stroke;
    std::vector<std::string> expected;
  } cases[] = {
      {"a tap", {{200, 200, 1000}, {200, 200, 1080}}, {"press button 100,100", "release button", "click button"}},
      {"a tap that slid 18 px, 9 stage units",
       {{200, 200, 1000}, {218, 200, 1080}},
       {"press button 100,100", "release button", "click button"}},
      {"a swipe of 300 px, 150 units, to the left",
       {{700, 300, 1000}, {500, 300, 1100}, {400, 300, 1150}},
       {"press button 350,150", "release button", "click button", "swipe -1"}},
      {"150 px is 75 units: too short for a swipe", {{1000, 1000, 1000}, {1150, 1000, 1100}}, {}},
      {"160 px is 80 units: a swipe", {{1000, 1000, 1000}, {1160, 1000, 1100}}, {"swipe 1"}},
      {"slow: a drag, not a swipe", {{1000, 1000, 1000}, {1400, 1000, 1700}}, {}},
      {"off the button: no release there, no click", {{200, 200, 1000}, {1200, 1000, 1900}}, {"press button 100,100"}},
      {"the knob dragged 200 px is 100 units",
       {{640, 1040, 1000}, {740, 1060, 1400}, {840, 1040, 1800}},
       {"press knob 320,520", "release knob", "knob at 400,500", "click knob"}},
  };
  for (const auto& c : cases) {
    LoggingStage byMouse, byFinger;
    Hand{byMouse.router, 2048, 1536}.mouse(c.stroke);
    Hand{byFinger.router, 2048, 1536}.finger(c.stroke);
    EXPECT_EQ(byMouse.log, c.expected) << c.what << " by mouse";
    EXPECT_EQ(byFinger.log, c.expected) << c.what << " by finger";
  }
}

TEST(Touch, ASecondFingerIsIgnoredWhileTheFirstIsDown) {
  LoggingStage s;
  Hand hand{s.router, 1024, 768};
  hand.send(hand.fingerEvent(SDL_FINGERDOWN, 1, {320, 520, 1000}));  // on the knob
  hand.send(hand.fingerEvent(SDL_FINGERDOWN, 2, {100, 100, 1010}));  // on the button
  hand.send(hand.fingerEvent(SDL_FINGERMOTION, 2, {900, 520, 1020}));
  hand.send(hand.fingerEvent(SDL_FINGERUP, 2, {900, 520, 1030}));       // a swipe, were it the first
  hand.send(mouseEvent(SDL_MOUSEBUTTONDOWN, {100, 100, 1010}, false));  // the mouse too
  hand.send(mouseEvent(SDL_MOUSEBUTTONUP, {100, 100, 1015}, false));
  hand.send(hand.fingerEvent(SDL_FINGERMOTION, 1, {420, 520, 1500}));
  hand.send(hand.fingerEvent(SDL_FINGERUP, 1, {420, 520, 1700}));  // slow: no swipe
  EXPECT_EQ(s.log, (std::vector<std::string>{"press knob 320,520", "release knob", "knob at 400,500", "click knob"}));
  // The second finger, still down when the first lifts, does not take over.
  s.log.clear();
  hand.send(hand.fingerEvent(SDL_FINGERDOWN, 3, {100, 100, 2000}));
  hand.send(hand.fingerEvent(SDL_FINGERDOWN, 4, {200, 150, 2010}));
  hand.send(hand.fingerEvent(SDL_FINGERUP, 3, {100, 100, 2050}));
  hand.send(hand.fingerEvent(SDL_FINGERMOTION, 4, {600, 150, 2060}));
  hand.send(hand.fingerEvent(SDL_FINGERUP, 4, {600, 150, 2070}));
  EXPECT_EQ(s.log, (std::vector<std::string>{"press button 100,100", "release button", "click button"}));
}

TEST(Touch, ASwipeInFromASideEdgeIsTheBackKey) {
  struct Case {
    const char* what;
    int w, h;  // the window; 1920x1080 has 240 px bars left and right
    std::vector<At> stroke;
    bool byMouse, allowed;
    std::vector<std::string> expected;
  } cases[] = {
      {"in from the left edge", 1024, 768, {{10, 400, 0}, {300, 400, 150}}, false, true, {"key back"}},
      {"in from the right edge", 1024, 768, {{1020, 400, 0}, {700, 420, 150}}, false, true, {"key back"}},
      {"at the edge of the edge zone", 1024, 768, {{31, 400, 0}, {300, 400, 150}}, false, true, {"key back"}},
      {"just inside the stage", 1024, 768, {{33, 400, 0}, {300, 400, 150}}, false, true, {"swipe 1"}},
      {"in from the letterbox bar", 1920, 1080, {{100, 500, 0}, {700, 500, 150}}, false, true, {"key back"}},
      {"from the right edge outwards", 1920, 1080, {{1660, 700, 0}, {1900, 700, 150}}, false, true, {"swipe 1"}},
      {"from the left edge, vertical", 1024, 768, {{10, 300, 0}, {20, 600, 150}}, false, true, {"swipe 0"}},
      {"from the left edge, too slow", 1024, 768, {{10, 400, 0}, {300, 400, 700}}, false, true, {}},
      {"from the left edge, too short", 1024, 768, {{10, 400, 0}, {60, 400, 100}}, false, true, {}},
      {"where the app says no", 1024, 768, {{10, 400, 0}, {300, 400, 150}}, false, false, {"swipe 1"}},
      {"by mouse: a swipe", 1024, 768, {{10, 400, 0}, {300, 400, 150}}, true, true, {"swipe 1"}},
      // Begun and ended on the button: its press ends without a click, so one back only.
      {"over a button at the edge",
       1024,
       768,
       {{5, 100, 0}, {100, 100, 100}, {300, 100, 150}},
       false,
       true,
       {"press button 5,100", "release button", "key back"}},
      {"over a button, by mouse",
       1024,
       768,
       {{5, 100, 0}, {100, 100, 100}, {300, 100, 150}},
       true,
       true,
       {"press button 5,100", "release button", "click button", "swipe 1"}},
  };
  for (const auto& c : cases) {
    LoggingStage s;
    s.router.setEdgeSwipeBack([&] { return c.allowed; });
    Hand hand{s.router, c.w, c.h};
    if (c.byMouse) hand.mouse(c.stroke);
    else hand.finger(c.stroke);
    EXPECT_EQ(s.log, c.expected) << c.what;
    const bool back = !c.expected.empty() && c.expected.back() == "key back";
    EXPECT_EQ(s.system.backDefaults, back ? 1 : 0)
        << c.what << ": nobody cancelled the key, so the platform's default runs";
  }
  LoggingStage unset;
  Hand{unset.router, 1024, 768}.finger({{10, 400, 0}, {300, 400, 150}});
  EXPECT_EQ(unset.log, std::vector<std::string>{"swipe 1"}) << "without the app's word an edge swipe is a swipe";
}

// The whole app headless, its input from finger events through the router.
struct TouchApp {
  test::TempDir storage{"kh-touch"};
  std::ostringstream out;
  std::unique_ptr<ScenarioRunner> runner;
  std::unique_ptr<InputRouter> router;

  TouchApp() {
    // Both start-up packages in place: the main menu takes taps.
    fs::create_directories(storage / "norvik/zir04/tashvigh");
    fs::create_directories(storage / "norvik/zir04/tizer");
    ScenarioOptions o;
    o.paths = AppPaths{KAHKESHAN_APPDIR, storage.path()};
    o.settings = {{"content_server", "https://127.0.0.1:9"},
                  {"panel_server", "https://127.0.0.1:9"},
                  {"report_server", "https://127.0.0.1:9"}};
    o.out = &out;
    runner = std::make_unique<ScenarioRunner>(o);
    EXPECT_EQ(run("start\nsettle\ntick\nsettle\ntick 82\nexpect screen maina\n"), 0) << out.str();
    router = std::make_unique<InputRouter>(platform().stage, *platform().system);
    router->setEdgeSwipeBack([this] { return app().edgeSwipeIsBack(); });
  }
  int run(const std::string& script) { return runner->runText(script); }
  AppShell& app() { return *runner->app(); }
  Platform& platform() { return *runner->platform(); }
  // A finger stroke in a window of w x h, then what its events posted.
  void stroke(const std::vector<At>& points, int w = 1024, int h = 768) {
    Hand{*router, w, h}.finger(points);
    platform().loop.drain();
  }
};

TEST(Touch, AnEdgeSwipeLeavesEveryScreenButTheMainMenuByTheBackRule) {
  struct Case {
    const char* from;
    std::vector<At> stroke;
    const char* expected;  // the screen after the stroke
  } cases[] = {
      {"k_riazi", {{8, 400, 0}, {400, 400, 200}}, "karnameh"},  // a report-card page has no back control
      {"k_qoran", {{1016, 300, 0}, {600, 320, 200}}, "karnameh"},
      {"karnameh", {{8, 400, 0}, {400, 400, 200}}, "maina"},
      {"PLANET5", {{8, 400, 0}, {400, 400, 200}}, "maina"},
      // Starting on the lesson screen's back button (24..120) and ending on it: one step back.
      {"p5_2", {{28, 60, 0}, {110, 60, 150}}, "PLANET5"},
      {"k_riazi", {{300, 400, 0}, {700, 400, 200}}, "k_riazi"},  // not from an edge: a plain swipe
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    TouchApp t;
    ASSERT_EQ(t.run(std::string("goto ") + c.from + "\n"), 0) << t.out.str();
    t.stroke(c.stroke);
    EXPECT_EQ(t.app().currentLabel(), c.expected);
    EXPECT_FALSE(t.platform().system->exited());
  }
}

TEST(Touch, OnTheMainMenuAnEdgeSwipeMovesTheCarouselAndATapOpensAPlanet) {
  TouchApp t;
  t.stroke({{1016, 400, 0}, {600, 400, 200}});
  EXPECT_EQ(t.app().currentLabel(), "maina");
  EXPECT_FALSE(t.platform().system->exited()) << "the back rule would have ended the app";
  EXPECT_EQ(t.app().field("index"), "1") << "the carousel took the swipe";
  t.stroke({{8, 400, 300}, {400, 400, 500}});
  EXPECT_EQ(t.app().field("index"), "0");

  // The tap tolerance is in stage units: at scale 2, 18 window pixels are 9 units (a tap)
  // and 20 are 10 (none). The carousel stands on planet 1 again once it has eased back.
  ASSERT_EQ(t.run("tick 90\n"), 0);
  Rect p = t.platform().stage.root().find("PLANET1")->stageBounds();
  double x = (p.x + p.w / 2) * 2, y = (p.y + p.h / 2) * 2;
  t.stroke({{x, y, 1000}, {x + 20, y, 1100}}, 2048, 1536);
  EXPECT_EQ(t.app().currentLabel(), "maina");
  t.stroke({{x, y, 2000}, {x - 18, y, 2100}}, 2048, 1536);
  EXPECT_EQ(t.app().currentLabel(), "PLANET1");
}

TEST(Touch, AtTheFirstPositionAnEdgeSwipeIsNoBackKey) {
  // Position 1 asks for storage access; the back key there would leave the app.
  test::TempDir storage("kh-touch-start");
  ScenarioOptions o;
  o.paths = AppPaths{KAHKESHAN_APPDIR, storage.path()};
  o.settings = {{"content_server", "https://127.0.0.1:9"}, {"panel_server", "https://127.0.0.1:9"}};
  std::ostringstream out;
  o.out = &out;
  ScenarioRunner runner(o);
  ASSERT_EQ(runner.runText("start\n"), 0) << out.str();
  Platform& platform = *runner.platform();
  InputRouter router(platform.stage, *platform.system);
  router.setEdgeSwipeBack([&] { return runner.app()->edgeSwipeIsBack(); });
  Hand{router, 1024, 768}.finger({{8, 400, 0}, {400, 400, 200}});
  platform.loop.drain();
  EXPECT_FALSE(platform.system->exited());
  EXPECT_EQ(platform.timeline.current(), 1);
}

// The window itself, on SDL's dummy video driver: events pushed into SDL's queue as a
// device's driver puts them there.
struct TouchWindow : ::testing::Test {
  ScreenDocument doc;
  VirtualClock clock;
  DebugLog log;
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<HeadlessSystem> system;
  Stage stage{1024, 768};
  std::unique_ptr<AppWindow> window;
  int clicks = 0;

  void open(int w, int h) {
    std::string error;
    auto parsed = ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],"art":{}})", error);
    ASSERT_TRUE(parsed) << error;
    doc = *parsed;
    loop = std::make_unique<EventLoop>(clock, 30);
    system = std::make_unique<HeadlessSystem>(*loop, log, true);
    // A stage-filling control, and a button in its middle that counts clicks.
    auto ground = Control::make("ground", ControlKind::Container);
    ground->width = 1024, ground->height = 768, ground->fill = 0xff3366cc, ground->interactive = false;
    stage.root().addChild(ground);
    auto button = Control::make("button", ControlKind::Button);
    button->x = 462, button->y = 334, button->width = 100, button->height = 100, button->fill = 0xffffcc00;
    button->bind(PointerEventType::Click, "c", [this](const PointerEvent&) { ++clicks; });
    stage.root().addChild(button);
    AppWindow::Options options;
    options.width = w;
    options.height = h;
    window = AppWindow::open(stage, *system, doc, KAHKESHAN_APPDIR "/assets", options, error);
    ASSERT_TRUE(window) << error;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->sdlWindow(), &ww, &wh);
    ASSERT_EQ(ww, w);
    ASSERT_EQ(wh, h);
  }
  // A finger at fx, fy of the window (0..1).
  void push(Uint32 type, double fx, double fy) { push(fingerEvent(type, 1, {fx, fy, 0}, 1, 1)); }
  void pushTouchMouse(Uint32 type, int x, int y) { push(mouseEvent(type, {double(x), double(y), 0}, true)); }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // The whole window's pixels, bars included, as ARGB.
  std::vector<Uint32> windowPixels(int& w, int& h) {
    SDL_Renderer* r = SDL_GetRenderer(window->sdlWindow());
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0) << SDL_GetError();
    return px;
  }
};

TEST_F(TouchWindow, AFingerTapThroughSdlsQueueClicksOnce) {
  open(1024, 768);
  pushTouchMouse(SDL_MOUSEBUTTONDOWN, 512, 384);
  push(SDL_FINGERDOWN, 0.5, 0.5);
  pushTouchMouse(SDL_MOUSEBUTTONUP, 512, 384);
  push(SDL_FINGERUP, 0.5, 0.5);
  EXPECT_TRUE(window->pollInput());
  EXPECT_EQ(clicks, 1);
}

TEST_F(TouchWindow, APortraitScreenLetterboxesTheStageAndMapsFingersIntoIt) {
  // 720x1440: the stage at scale 720/1024 is 540 high, centred: bars of 450 above and below.
  open(720, 1440);
  ASSERT_TRUE(window->drawFrame());
  int w = 0, h = 0;
  std::vector<Uint32> px = windowPixels(w, h);
  ASSERT_EQ(w, 720);
  ASSERT_EQ(h, 1440);
  auto pixel = [&](int x, int y) { return px[static_cast<std::size_t>(y) * w + x] | 0xff000000u; };
  struct Probe {
    int x, y;
    Uint32 expected;
    const char* what;
  } probes[] = {
      {360, 10, 0xff000000, "top bar"},
      {360, 445, 0xff000000, "just above the stage"},
      {5, 455, 0xff3366cc, "stage, left edge"},
      {714, 985, 0xff3366cc, "stage, bottom right"},
      {360, 720, 0xffffcc00, "the button in the middle"},
      {360, 995, 0xff000000, "just below the stage"},
      {360, 1430, 0xff000000, "bottom bar"},
  };
  for (const auto& p : probes)
    EXPECT_EQ(pixel(p.x, p.y), p.expected) << p.what << std::hex << " got " << pixel(p.x, p.y);

  // A finger on the button in the middle of the screen clicks it; one in a bar hits nothing.
  push(SDL_FINGERDOWN, 0.5, 0.5);
  push(SDL_FINGERUP, 0.5, 0.5);
  push(SDL_FINGERDOWN, 0.5, 0.1);
  push(SDL_FINGERUP, 0.5, 0.1);
  EXPECT_TRUE(window->pollInput());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kh
