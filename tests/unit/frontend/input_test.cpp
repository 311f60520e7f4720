// Hit-testing on the stage, the swipe detector and the letterbox mapping of window
// coordinates, each as a table of cases.
#include <gtest/gtest.h>

#include "counting_system.h"
#include "frontend/input.h"
#include "frontend/letterbox.h"
#include "platform/display/display.h"
#include "platform/media/system.h"

namespace kh {
namespace {

std::shared_ptr<Control> box(const std::string& name, double x, double y, double w, double h) {
  auto c = Control::make(name, ControlKind::Button);
  c->x = x;
  c->y = y;
  c->width = w;
  c->height = h;
  return c;
}

// A stage with overlapping buttons, a hidden one on top, a non-interactive label over a
// button, and a scaled container with a child.
struct HitStage {
  Stage stage{1024, 768};
  HitStage() {
    stage.root().addChild(box("under", 100, 100, 200, 200));
    stage.root().addChild(box("over", 200, 200, 200, 200));
    auto hidden = box("hidden", 150, 150, 50, 50);
    hidden->visible = false;
    stage.root().addChild(hidden);
    auto label = box("label", 500, 500, 100, 40);
    label->interactive = false;
    stage.root().addChild(box("button_under_label", 480, 480, 200, 100));
    stage.root().addChild(label);
    auto group = Control::make("group", ControlKind::Container);
    group->x = 700;
    group->y = 100;
    group->scaleX = group->scaleY = 2;
    group->addChild(box("scaled_child", 10, 10, 20, 20));  // stage 720..760
    stage.root().addChild(group);
    auto shut = Control::make("shut", ControlKind::Container);
    shut->visible = false;
    shut->addChild(box("inside_hidden_parent", 0, 600, 100, 100));
    stage.root().addChild(shut);
  }
};

TEST(HitTest, TopmostShownInteractiveControlWins) {
  HitStage h;
  struct Case {
    double x, y;
    const char* expected;  // nullptr: nothing
  } cases[] = {
      {150, 150, "under"},               // only the lower button
      {250, 250, "over"},                // overlap: the later sibling is on top
      {175, 175, "under"},               // a hidden control on top takes no taps
      {200, 200, "over"},                // top-left edge is inside
      {399.9, 399.9, "over"},            // just inside the far edge
      {400, 400, nullptr},               // the far edge itself is outside
      {299.99, 150, "under"},            // right edge of the lower button
      {550, 520, "button_under_label"},  // the label lets taps through
      {725, 125, "scaled_child"},        // parent's scale applies: 720..760
      {765, 125, nullptr},               // outside the scaled child
      {50, 650, nullptr},                // inside a hidden parent
      {1000, 20, nullptr},               // empty stage
  };
  for (const auto& c : cases) {
    Control* hit = h.stage.hitTest(c.x, c.y);
    if (!c.expected) {
      EXPECT_EQ(hit, nullptr) << "at " << c.x << "," << c.y << " got " << (hit ? hit->name() : "");
    } else {
      ASSERT_NE(hit, nullptr) << "at " << c.x << "," << c.y << " expected " << c.expected;
      EXPECT_EQ(hit->name(), c.expected) << "at " << c.x << "," << c.y;
    }
  }
}

TEST(HitTest, PressAndReleaseOnTheSameControlIsAClick) {
  HitStage h;
  std::vector<std::string> events;
  auto* over = h.stage.root().child("over");
  over->bind(PointerEventType::Press, "p", [&](const PointerEvent&) { events.push_back("press"); });
  over->bind(PointerEventType::Release, "r", [&](const PointerEvent&) { events.push_back("release"); });
  over->bind(PointerEventType::Click, "c", [&](const PointerEvent&) { events.push_back("click"); });
  h.stage.pointerDown(250, 250);
  h.stage.pointerUp(260, 255);
  h.stage.pointerDown(250, 250);
  h.stage.pointerUp(150, 150);  // released on another control: no click
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release", "click", "press"}));
}

// A strip behind a scroll window, as the main menu's carousel: a container at (100, 50),
// scaled 2, whose window shows its own x 300..500 and y 0..100 (stage 100..500, 50..250).
struct StripStage {
  Stage stage{1024, 768};
  Control* strip = nullptr;
  StripStage() {
    auto s = Control::make("strip", ControlKind::Container);
    s->x = 100;
    s->y = 50;
    s->scaleX = s->scaleY = 2;
    s->scrollRect = Rect{300, 0, 200, 100};
    s->addChild(box("left_out", 100, 10, 100, 50));   // entirely left of the window
    s->addChild(box("half_in", 250, 10, 100, 50));    // 250..350: its right half shows
    s->addChild(box("inside", 400, 10, 50, 50));      // 400..450
    s->addChild(box("right_out", 520, 10, 100, 50));  // right of the window
    auto inner = Control::make("inner", ControlKind::Container);
    inner->x = 450;
    inner->scrollRect = Rect{0, 0, 20, 100};         // a window inside the window
    inner->addChild(box("nested", 0, 10, 100, 50));  // shows strip 450..470 only
    s->addChild(inner);
    strip = s.get();
    stage.root().addChild(s);
  }
};

TEST(ScrollWindow, ChildrenAreHitAtTheirScrolledPlacesAndOnlyInsideTheWindow) {
  StripStage h;
  struct Case {
    double x, y;
    const char* expected;
  } cases[] = {
      // Stage x = 100 + (strip x - 300) * 2.
      {110, 100, "half_in"},  // strip 305: the shown half
      {90, 100, nullptr},     // strip 295: the half outside the window takes no taps
      {-150, 100, nullptr},   // where left_out would be without the window
      {300, 100, "inside"},   // strip 400
      {399, 100, "inside"},   // strip 449.5
      {420, 100, "nested"},   // strip 460, inside the inner window (450..470)
      {450, 100, nullptr},    // strip 475: nested goes on but its window has ended
      {540, 100, nullptr},    // strip 520: right_out lies right of the window
      {300, 45, nullptr},     // above the window
      {300, 175, nullptr},    // strip y 62.5: below the children
  };
  for (const auto& c : cases) {
    Control* hit = h.stage.hitTest(c.x, c.y);
    EXPECT_EQ(hit ? hit->name() : std::string("nothing"), c.expected ? c.expected : "nothing") << "at " << c.x;
  }
  // Moving the window moves what is hit: the window now starts at strip x 100.
  h.strip->scrollRect->x = 100;
  EXPECT_EQ(h.stage.hitTest(150, 100)->name(), "left_out");
  EXPECT_EQ(h.stage.hitTest(450, 100)->name(), "half_in");
}

TEST(ScrollWindow, StageBoundsAndStageToParentFollowTheWindow) {
  StripStage h;
  Control* inside = h.strip->child("inside");
  Rect b = inside->stageBounds();
  EXPECT_DOUBLE_EQ(b.x, 300);
  EXPECT_DOUBLE_EQ(b.y, 70);
  EXPECT_DOUBLE_EQ(b.w, 100);
  Rect n = h.strip->child("inner.nested")->stageBounds();
  EXPECT_DOUBLE_EQ(n.x, 400);
  double px = 0, py = 0;
  inside->stageToParent(b.x, b.y, px, py);
  EXPECT_DOUBLE_EQ(px, 400);
  EXPECT_DOUBLE_EQ(py, 10);
  EXPECT_TRUE(h.strip->clone()->scrollRect.has_value()) << "symbol instances keep their window";
}

TEST(PressTracking, ThePressedControlIsKnownWhileThePointerIsOverIt) {
  HitStage h;
  Control* over = h.stage.root().child("over");
  EXPECT_EQ(h.stage.pressedUnderPointer(), nullptr);
  h.stage.pointerDown(250, 250);
  EXPECT_EQ(h.stage.pressedUnderPointer(), over);
  h.stage.pointerMove(380, 380);
  EXPECT_EQ(h.stage.pressedUnderPointer(), over) << "moved within the control";
  h.stage.pointerMove(150, 150);
  EXPECT_EQ(h.stage.pressedUnderPointer(), nullptr) << "moved off it, onto another";
  h.stage.pointerMove(260, 260);
  EXPECT_EQ(h.stage.pressedUnderPointer(), over) << "back over it";
  h.stage.pointerUp(260, 260);
  EXPECT_EQ(h.stage.pressedUnderPointer(), nullptr);
  h.stage.pointerDown(1000, 20);
  EXPECT_EQ(h.stage.pressedUnderPointer(), nullptr) << "a press on nothing";
  h.stage.pointerUp(1000, 20);
  // A control taken off the display while pressed is no longer reported.
  h.stage.pointerDown(250, 250);
  h.stage.removeFromDisplay(over);
  EXPECT_EQ(h.stage.pressedUnderPointer(), nullptr);
  h.stage.pointerUp(250, 250);
}

TEST(SwipeDetector, DistanceSpeedAndDirection) {
  struct Case {
    double dx, dy;
    std::int64_t ms;
    std::optional<int> expected;
  } cases[] = {
      {200, 0, 200, 1},             // quick stroke to the right
      {-200, 10, 200, -1},          // to the left
      {30, -150, 150, 0},           // mostly vertical
      {10, 200, 100, 0},            // downwards
      {80, 0, 100, 1},              // exactly the minimum distance
      {79, 0, 100, std::nullopt},   // a little short: a tap or a drag
      {5, 3, 50, std::nullopt},     // a tap
      {300, 0, 600, 1},             // exactly the longest time
      {300, 0, 601, std::nullopt},  // too slow: a drag
      {-60, -60, 100, -1},          // diagonal of 84.8 px, equal parts: horizontal wins
      {-50, -70, 100, 0},           // diagonal, more vertical
  };
  for (const auto& c : cases) {
    SwipeDetector d;
    d.begin(500, 400, 1000);
    EXPECT_EQ(d.end(500 + c.dx, 400 + c.dy, 1000 + c.ms), c.expected) << c.dx << "," << c.dy << " in " << c.ms << " ms";
    EXPECT_FALSE(d.active());
  }
  SwipeDetector d;
  EXPECT_EQ(d.end(900, 400, 10), std::nullopt) << "an end without a begin is no swipe";
}

TEST(Letterbox, WindowToLayoutCoordinates) {
  struct Case {
    double outW, outH, wx, wy, lx, ly;
  } cases[] = {
      {1024, 768, 512, 384, 512, 384},  // same size
      {2048, 1536, 2048, 0, 1024, 0},   // doubled
      {1920, 1080, 240, 0, 0, 0},       // wide: bars left and right (scale 1.40625, 240 px bars)
      {1920, 1080, 1680, 1080, 1024, 768}, {768, 1024, 0, 224, 0, 0},  // tall: bars above and below (scale 0.75)
      {768, 1024, 384, 512, 512, 384},
  };
  for (const auto& c : cases) {
    Letterbox b = Letterbox::fit(1024, 768, c.outW, c.outH);
    double lx = 0, ly = 0;
    b.toLayout(c.wx, c.wy, lx, ly);
    EXPECT_NEAR(lx, c.lx, 1e-9) << c.outW << "x" << c.outH;
    EXPECT_NEAR(ly, c.ly, 1e-9) << c.outW << "x" << c.outH;
    double ox = 0, oy = 0;
    b.toOutput(lx, ly, ox, oy);
    EXPECT_NEAR(ox, c.wx, 1e-9);
    EXPECT_NEAR(oy, c.wy, 1e-9);
  }
}

TEST(InputRouter, MouseStrokeGivesPointerEventsAndASwipe) {
  Stage stage(1024, 768);
  test::CountingSystem system;
  auto target = box("target", 0, 0, 1024, 768);
  std::vector<std::string> events;
  target->bind(PointerEventType::Press, "p",
               [&](const PointerEvent& e) { events.push_back("press " + std::to_string(int(e.stageX))); });
  target->bind(PointerEventType::Release, "r",
               [&](const PointerEvent& e) { events.push_back("release " + std::to_string(int(e.stageX))); });
  stage.root().addChild(target);
  std::vector<int> swipes;
  stage.swipeListeners.add("s", [&](int d) { swipes.push_back(d); });
  InputRouter router(stage, system);
  // A 2048x768 window: the layout is centred with 512 px bars, scale 1.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 1312;
  e.button.y = 300;
  e.button.timestamp = 1000;
  EXPECT_TRUE(router.handle(e, 2048, 768));
  e.type = SDL_MOUSEBUTTONUP;
  e.button.x = 1012;
  e.button.timestamp = 1200;
  EXPECT_TRUE(router.handle(e, 2048, 768));
  EXPECT_EQ(events, (std::vector<std::string>{"press 800", "release 500"}));
  EXPECT_EQ(swipes, std::vector<int>{-1});

  // Escape is the back key: cancelled by a listener, no default; else the default runs.
  e = SDL_Event{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  router.handle(e, 2048, 768);
  EXPECT_EQ(system.backDefaults, 1);
  stage.keyListeners.add("cancel", [](KeyEvent& k) {
    if (k.key == "back") k.preventDefault();
  });
  e.key.keysym.sym = SDLK_AC_BACK;
  router.handle(e, 2048, 768);
  EXPECT_EQ(system.backDefaults, 1);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  EXPECT_FALSE(router.handle(e, 2048, 768));
}

}  // namespace
}  // namespace kh
