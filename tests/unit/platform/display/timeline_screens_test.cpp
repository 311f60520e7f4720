// The timeline with labels and set-ups, the screen document, and how the placer keeps
// each position's controls on the display below what code put on top.
#include <gtest/gtest.h>

#include "platform/base/cp1252.h"
#include "platform/display/display.h"
#include "platform/loop/event_loop.h"
#include "platform/display/screen_document.h"
#include "platform/display/timeline.h"

namespace kh {
namespace {

const char* kDoc = R"({
  "layout": {"width": 800, "height": 600},
  "totalPositions": 12,
  "symbols": {"STAR": {"kind": "button", "w": 10, "h": 10, "children": [{"name": "face", "kind": "picture"}]}},
  "positions": [
    {"position": 2, "until": 5, "controls": [{"name": "loader_txt", "kind": "text", "text": "0%"}]},
    {"position": 6, "label": "menu", "controls": [
      {"name": "bg", "kind": "picture", "w": 800, "h": 600},
      {"name": "box", "kind": "container", "visible": false, "children": [
        {"name": "msg", "kind": "text", "glyphs": "!I‰i"}]}]},
    {"position": 8, "label": "book", "controls": [{"name": "back", "kind": "button", "w": 50, "h": 50}]},
    {"position": 10, "label": "p6_1"}
  ]})";

ScreenDocument parsed() {
  std::string error;
  auto doc = ScreenDocument::parse(kDoc, error);
  EXPECT_TRUE(doc) << error;
  return *doc;
}

TEST(Timeline, CurrentLabelIsThatOfTheNearestLabelledPositionAtOrBefore) {
  Timeline t(12);
  t.setLabel(6, "menu");
  t.setLabel(10, "p6_1");
  struct Case {
    int position;
    const char* label;
  } cases[] = {{1, ""}, {5, ""}, {6, "menu"}, {9, "menu"}, {10, "p6_1"}, {12, "p6_1"}};
  for (const auto& c : cases) {
    t.gotoAndStop(c.position);
    EXPECT_EQ(t.currentLabel(), c.label) << "position " << c.position;
  }
  EXPECT_FALSE(t.gotoAndStop("nowhere"));
  EXPECT_FALSE(t.gotoAndStop(13));
  EXPECT_EQ(t.current(), 12) << "a failed jump stays put";
}

TEST(Timeline, SetUpRunsOnEveryArrivalByJumpStepOrPlay) {
  Timeline t(5);
  int runs = 0;
  t.setSetup(3, [&] { ++runs; });
  t.gotoAndStop(3);
  t.gotoAndStop(3);
  t.nextPosition();
  t.previousPosition();
  EXPECT_EQ(runs, 3);
  t.gotoAndStop(1);
  t.play();
  t.frameTick();
  t.frameTick();
  EXPECT_EQ(t.current(), 3);
  EXPECT_EQ(runs, 4);
  t.frameTick();
  t.frameTick();
  t.frameTick();
  EXPECT_EQ(t.current(), 5) << "playing stops at the last position";
  EXPECT_FALSE(t.playing());
}

TEST(Timeline, SetUpThatStopsHoldsThePlayhead) {
  Timeline t(10);
  t.setSetup(4, [&] { t.stop(); });
  t.gotoAndStop(1);
  t.play();
  for (int i = 0; i < 8; ++i) t.frameTick();
  EXPECT_EQ(t.current(), 4);
}

TEST(ScreenDocument, ParsesControlsSymbolsAndGlyphTexts) {
  ScreenDocument d = parsed();
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.totalPositions, 12);
  const PositionSpec* menu = d.position(6);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->label, "menu");
  ASSERT_EQ(menu->controls.size(), 2u);
  Control* msg = menu->controls[1]->child("msg");
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->text, "!I\x89i") << "glyph texts are kept as their Windows-1252 bytes";
  auto star = d.makeSymbol("STAR");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->name(), "STAR");
  EXPECT_TRUE(star->child("face"));
  EXPECT_NE(star, d.makeSymbol("STAR")) << "each instance is new";
  EXPECT_FALSE(d.makeSymbol("MOON"));
}

TEST(ScreenDocument, RejectsBrokenDocumentsWithAReason) {
  const char* bad[] = {
      "not json",
      "[]",
      R"({"positions": 3})",
      R"({"positions": [{"position": 0}]})",
      R"({"positions": [{"position": 1, "controls": [{"name": "x", "kind": "rocket"}]}]})",
      R"({"positions": [{"position": 1, "controls": [{"name": "x", "children": 5}]}]})",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ScreenDocument::parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// The document's screens on a stage, driven by a timeline with the document's labels.
struct PlacedScreens : ::testing::Test {
  ScreenDocument d = parsed();
  Stage stage{d.width, d.height};
  Timeline t{d.totalPositions};
  ScreenPlacer placer{stage, d};
  void SetUp() override {
    t.setArriveHook([this](int from, int to) { placer.arrive(from, to); });
    for (const auto& [n, entry] : d.positions) t.setLabel(n, entry.label);
  }
};

TEST_F(PlacedScreens, ControlsLeaveWithTheirSpanAndCodeOwnedOnesStay) {
  t.gotoAndStop(2);
  Control* txt = stage.root().child("loader_txt");
  ASSERT_TRUE(txt);
  t.gotoAndStop(3);
  EXPECT_EQ(stage.root().child("loader_txt"), txt) << "a spanning control stays the same instance";
  auto banner = Control::make("banner", ControlKind::Picture);
  stage.putOnTop(banner);
  t.gotoAndStop(6);
  EXPECT_FALSE(stage.root().child("loader_txt")) << "its span ended at 5";
  ASSERT_TRUE(stage.root().child("bg"));
  EXPECT_EQ(stage.root().children().back(), banner) << "code-owned controls stay on top";
  EXPECT_FALSE(stage.root().child("box")->visible);

  stage.root().child("box")->visible = true;  // changes do not outlive a visit
  t.gotoAndStop(8);
  t.gotoAndStop(6);
  EXPECT_FALSE(stage.root().child("box")->visible) << "a screen is rebuilt on every entry";
  EXPECT_FALSE(stage.root().child("back"));
}

TEST_F(PlacedScreens, DelayThatFiresAfterItsScreenWasLeftFindsNothingToChange) {
  // A message box is shown on one screen with a delayed hide; the pupil leaves before the
  // delay fires. The hide looks its control up when it runs, finds none on the new screen,
  // and the next visit starts from the document's state again.
  VirtualClock clock;
  EventLoop loop(clock, 30);

  ASSERT_TRUE(t.gotoAndStop("menu"));
  std::weak_ptr<Control> shownBox = stage.root().childShared("box");
  stage.root().child("box")->visible = true;
  bool ran = false;
  loop.delay(3000, [&] {
    ran = true;
    if (Control* box = stage.root().child("box")) box->visible = false;
  });
  loop.advance(1000);
  ASSERT_TRUE(t.gotoAndStop("book"));
  EXPECT_TRUE(shownBox.expired()) << "the left screen's controls are gone";
  loop.advance(2000);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(stage.root().child("back")->visible) << "the new screen is untouched";
  t.gotoAndStop("menu");
  EXPECT_FALSE(stage.root().child("box")->visible);
}

TEST(Display, BindingTheSameHandlerTwiceHasNoEffect) {
  auto c = Control::make("dl_411", ControlKind::Button);
  int calls = 0;
  for (int i = 0; i < 3; ++i) c->bind(PointerEventType::Click, "o_f1_download", [&](const PointerEvent&) { ++calls; });
  c->bind(PointerEventType::Click, "other", [&](const PointerEvent&) { calls += 10; });
  PointerEvent e;
  e.type = PointerEventType::Click;
  c->dispatch(e);
  EXPECT_EQ(calls, 11);
  c->unbind(PointerEventType::Click, "other");
  c->dispatch(e);
  EXPECT_EQ(calls, 12);

  NamedListeners<> frame;
  int ticks = 0;
  EXPECT_TRUE(frame.add("loop", [&] { ++ticks; }));
  EXPECT_FALSE(frame.add("loop", [&] { ++ticks; }));
  frame.fire();
  EXPECT_EQ(ticks, 1);
}

TEST(Display, ListenerRemovedDuringAPassIsSkippedAndAClickNeedsPressAndReleaseOnIt) {
  NamedListeners<> frame;
  std::vector<std::string> ran;
  frame.add("a", [&] {
    ran.push_back("a");
    frame.remove("b");
  });
  frame.add("b", [&] { ran.push_back("b"); });
  frame.fire();
  EXPECT_EQ(ran, (std::vector<std::string>{"a"}));

  Stage stage(100, 100);
  auto left = Control::make("left", ControlKind::Button);
  left->width = 50;
  left->height = 100;
  auto right = Control::make("right", ControlKind::Button);
  right->x = 50;
  right->width = 50;
  right->height = 100;
  stage.putOnTop(left);
  stage.putOnTop(right);
  int clicks = 0;
  left->bind(PointerEventType::Click, "h", [&](const PointerEvent&) { ++clicks; });
  stage.pointerDown(10, 10);
  stage.pointerUp(70, 10);  // released on another control: no click
  EXPECT_EQ(clicks, 0);
  stage.pointerDown(10, 10);
  stage.pointerUp(20, 20);
  EXPECT_EQ(clicks, 1);
}

TEST(GlyphBytes, WindowsCharactersBecomeTheirBytesAndBack) {
  EXPECT_EQ(glyphBytes("ÏIe"), "\xCFIe");
  EXPECT_EQ(glyphBytes("‰€"), "\x89\x80");
  EXPECT_EQ(glyphBytes("ا"), "?") << "a character with no byte";
  EXPECT_EQ(glyphBytes("\xC3"), "?") << "cut UTF-8";
  std::string all;
  for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
  EXPECT_EQ(glyphBytes(glyphBytesToUtf8(all)), all);
}

}  // namespace
}  // namespace kh
