// The timeline with labels and set-ups, the screen document, and how the placer keeps
// each position's controls on the display below what code put on top.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/checks/fuzz_checks.h"
#include "platform/base/cp1252.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/display/timeline.h"
#include "platform/loop/event_loop.h"
#include "support/fuzz_inputs.h"

namespace kh {
namespace {

// Drives a timeline, a parsed screen document and a display stage, first apart and then joined. In
// the joined tests the PlacedScreens fixture passes the timeline's arrivals to a ScreenPlacer, so
// moving the playhead puts the document's controls on the stage and takes them off again. The
// names, positions and spans in this text are repeated in the checks, so a change here must be
// carried into the tests that use parsed(). The closing tests need no document: they cover
// handlers bound by name, clicks on a stage, and the conversion between UTF-8 and Windows-1252
// bytes.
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

// Parses the text anew on every call, so a test can change its document without touching another
// test's.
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
    // Positions before the first label give an empty one; 9 has none of its own and takes "menu"
    // from 6.
    const char* label;
  } cases[] = {{1, ""}, {5, ""}, {6, "menu"}, {9, "menu"}, {10, "p6_1"}, {12, "p6_1"}};
  for (const auto& c : cases) {
    t.gotoAndStop(c.position);
    EXPECT_EQ(t.currentLabel(), c.label) << "position " << c.position;
  }
  // The table left the playhead at 12. No label is called "nowhere", and 13 is one past the
  // timeline's 12 positions.
  EXPECT_FALSE(t.gotoAndStop("nowhere"));
  EXPECT_FALSE(t.gotoAndStop(13));
  EXPECT_EQ(t.current(), 12) << "a failed jump stays put";
}

TEST(Timeline, SetUpRunsOnEveryArrivalByJumpStepOrPlay) {
  Timeline t(5);
  int runs = 0;
  t.addSetup(3, [&] { ++runs; });
  t.gotoAndStop(3);
  // Jumping to the position the playhead already stands on counts as an arrival too. With the
  // return from 4 by previousPosition() that makes three runs.
  t.gotoAndStop(3);
  t.nextPosition();
  t.previousPosition();
  EXPECT_EQ(runs, 3);
  t.gotoAndStop(1);
  t.play();
  // Two ticks go from 1 to 2 and then to 3, where the set-up runs for the fourth time.
  t.frameTick();
  t.frameTick();
  EXPECT_EQ(t.current(), 3);
  EXPECT_EQ(runs, 4);
  // Three ticks for the two positions that are left: 4, then 5, and one more that must neither
  // pass the end nor wrap round.
  t.frameTick();
  t.frameTick();
  t.frameTick();
  EXPECT_EQ(t.current(), 5) << "playing stops at the last position";
  EXPECT_FALSE(t.playing());
}

TEST(Timeline, SetUpsOfOnePositionRunInTheOrderAddedOnEveryArrival) {
  Timeline t(5);
  std::string order;
  t.addSetup(2, [&] { order += 'a'; });
  t.addSetup(2, [&] {
    // This is true on the first arrival alone: on the second the string reads "abab" here. So 'c'
    // is added once, and the second pass appends a, b, c to give "ababc".
    order += 'b';
    // One added while the position's set-ups run joins from the next arrival on.
    if (order == "ab") t.addSetup(2, [&] { order += 'c'; });
  });
  t.gotoAndStop(2);
  EXPECT_EQ(order, "ab");
  t.gotoAndStop(2);
  EXPECT_EQ(order, "ababc");
  EXPECT_TRUE(t.hasSetup(2));
  EXPECT_FALSE(t.hasSetup(3));
}

TEST(Timeline, SetUpThatStopsHoldsThePlayhead) {
  Timeline t(10);
  // The set-up runs in the middle of a frame tick, so its stop() has to win over the play() that
  // brought the playhead here.
  t.addSetup(4, [&] { t.stop(); });
  t.gotoAndStop(1);
  t.play();
  // Three ticks reach position 4; without the stop the other five would carry the playhead on to
  // 9.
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
  // The text sits inside "box", so it is looked up there and not among the position's own
  // controls.
  Control* msg = menu->controls[1]->child("msg");
  ASSERT_TRUE(msg);
  // The per mille sign takes three bytes in UTF-8 and one, 0x89, here. The hex escape ends before
  // the i, which is no hex digit.
  EXPECT_EQ(msg->text, "!I\x89i") << "glyph texts are kept as their Windows-1252 bytes";
  auto star = d.makeSymbol("STAR");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->name(), "STAR");
  EXPECT_TRUE(star->child("face"));
  // The first instance is still held here, so a new one cannot turn up at the same address and
  // look equal by chance.
  EXPECT_NE(star, d.makeSymbol("STAR")) << "each instance is new";
  EXPECT_FALSE(d.makeSymbol("MOON"));
}

TEST(ScreenDocument, RejectsBrokenDocumentsWithAReason) {
  // The first text fails as JSON and the second is valid JSON with the wrong root. The others have
  // a wrong type or value further in: positions that are no list, a position below 1, an unknown
  // kind, children that are no list.
  const char* bad[] = {
      "not json",
      "[]",
      R"({"positions": 3})",
      R"({"positions": [{"position": 0}]})",
      R"({"positions": [{"position": 1, "controls": [{"name": "x", "kind": "rocket"}]}]})",
      R"({"positions": [{"position": 1, "controls": [{"name": "x", "children": 5}]}]})",
  };
  for (const char* text : bad) {
    // Declared inside the loop so that a reason left by the case before cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(ScreenDocument::parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Every number of the document is read by one checked reader: a whole number with a
// fraction, a text for a number, or a value past its bounds fails the document with one line
// that names the place, the key and the value.
TEST(ScreenDocument, NumbersOutsideTheirBoundsFailTheDocumentWithALine) {
  // Wraps the given fields in a control named "star" at position 2, which is why the reasons
  // expected below name that place. The fields come without outer braces.
  auto control = [](const std::string& fields) {
    return R"({"totalPositions": 3, "positions": [{"position": 2, "controls": [{"name": "star", )" + fields + "}]}]}";
  };
  struct Case {
    // The reason is searched for as a part of the error, so a case may give just the piece that
    // matters to it.
    std::string doc, why;
  };
  // Some bounds come from a neighbouring value: "until" may not lie before its own position, and
  // "frame" may not pass "frames", or 2 for a toggle. Other cases sit at the edge of an integer
  // type: 18446744073709551615 is the largest unsigned 64-bit value and would turn into -1 if read
  // as signed, and 4294967296 is one more than 32 bits hold.
  const Case cases[] = {
      {R"({"totalPositions": 2147483647, "positions": []})",
       "the screen document: 'totalPositions' is 2147483647, not a whole number from 1 to 100000"},
      {R"({"totalPositions": 1e300, "positions": []})", "'totalPositions' is 1e+300"},
      {R"({"totalPositions": -4, "positions": []})", "'totalPositions' is -4"},
      {R"({"totalPositions": 12.5, "positions": []})", "'totalPositions' is 12.5"},
      {R"({"totalPositions": "12", "positions": []})", "'totalPositions' is \"12\""},
      {R"({"positions": [{"position": 3000000000}]})", "a position: 'position' is 3000000000"},
      {R"({"positions": [{"position": 18446744073709551615}]})", "'position' is 18446744073709551615"},
      {R"({"positions": [{"position": 4, "until": 3}]})", "position 4: 'until' is 3, not a whole number from 4 to"},
      {R"({"positions": [{"position": 4, "controls": [{"name": "a", "until": 1e10}]}]})",
       "position 4, control 'a': 'until' is 10000000000.0"},
      {R"({"positions": [5]})", "a position is not an object"},
      {control(R"("kind": "clip", "frames": 8, "frame": 9)"),
       "position 2, control 'star': 'frame' is 9, not a whole number from 1 to 8"},
      {control(R"("kind": "clip", "frames": 0)"), "'frames' is 0"},
      {control(R"("kind": "toggle", "frame": 3)"), "'frame' is 3, not a whole number from 1 to 2"},
      {control(R"("x": 1e300)"), "'x' is 1e+300, not a number from -1e+06 to 1e+06"},
      {control(R"("w": "wide")"), "'w' is \"wide\""},
      {control(R"("scaleY": -5000)"), "'scaleY' is -5000"},
      {control(R"("size": 1e9)"), "'size' is 1000000000.0"},
      {control(R"("color": 4294967296)"), "'color' is 4294967296, not a 32-bit colour"},
      {control(R"("fill": -1)"), "'fill' is -1"},
      {control(R"("children": [{"name": "face", "y": 2e7}])"), "position 2, control 'face': 'y' is 20000000.0"},
      {control(R"("scroll": {"x": 0, "h": 1e300})"), "position 2, scroll window of 'star': 'h' is 1e+300"},
      {R"({"symbols": {"STAR": {"frame": 0}}, "positions": []})", "symbol 'STAR', control 'STAR': 'frame' is 0"},
      {R"({"layout": {"width": 0}, "positions": []})", "the layout: 'width' is 0"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ScreenDocument::parse(c.doc, error)) << c.doc;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.doc << "\n  gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // Whole numbers may be written with a zero fraction; bounds are inclusive.
  std::string error;
  // Stands exactly on the limits: frame 8 of 8, x at its lowest, and a colour with all 32 bits
  // set.
  auto ok = ScreenDocument::parse(
      control(R"("kind": "clip", "frames": 8.0, "frame": 8, "x": -1e6, "color": 4294967295)"), error);
  ASSERT_TRUE(ok) << error;
  const Control& star = *ok->position(2)->controls[0];
  EXPECT_EQ(star.frame, 8);
  EXPECT_EQ(star.totalFrames, 8);
  EXPECT_EQ(star.x, -1e6);
  EXPECT_EQ(star.color, 0xffffffffu);
}

// The screen document fuzz target's kept inputs, replayed through its check.
TEST(ScreenDocument, FuzzCorpusAndRegressionsHold) {
  const auto inputs = test::fuzzInputs("screen");
  // With no lower limit on the count, an empty list would let the loop below pass without checking
  // anything.
  EXPECT_GE(inputs.size(), 5u);
  for (const auto& in : inputs) EXPECT_EQ(fuzz::checkScreenDocument(in.bytes), "") << in.file;
}

// The document's screens on a stage, driven by a timeline with the document's labels.
struct PlacedScreens : ::testing::Test {
  // Members are initialised in the order they are declared, so the document has to come before the
  // stage, timeline and placer that are built from it.
  ScreenDocument d = parsed();
  Stage stage{d.width, d.height};
  Timeline t{d.totalPositions};
  ScreenPlacer placer{stage, d};
  void SetUp() override {
    // From here on a test just moves the timeline; the placer is told of the old and new position
    // and changes the stage.
    t.setArriveHook([this](int from, int to) { placer.arrive(from, to); });
    // The timeline does not read the document itself, so without this a jump to "menu" or "book"
    // would find no label.
    for (const auto& [n, entry] : d.positions) t.setLabel(n, entry.label);
  }
};

TEST_F(PlacedScreens, ControlsLeaveWithTheirSpanAndCodeOwnedOnesStay) {
  t.gotoAndStop(2);
  Control* txt = stage.root().child("loader_txt");
  ASSERT_TRUE(txt);
  t.gotoAndStop(3);
  // Compares addresses, not names: position 3 lies in the span from 2 to 5, so the control must
  // not be taken off and made again.
  EXPECT_EQ(stage.root().child("loader_txt"), txt) << "a spanning control stays the same instance";
  auto banner = Control::make("banner", ControlKind::Picture);
  // Put up by code before the jump to 6, so the placer has to slip that position's controls in
  // below it.
  stage.putOnTop(banner);
  t.gotoAndStop(6);
  EXPECT_FALSE(stage.root().child("loader_txt")) << "its span ended at 5";
  ASSERT_TRUE(stage.root().child("bg"));
  EXPECT_EQ(stage.root().children().back(), banner) << "code-owned controls stay on top";
  EXPECT_FALSE(stage.root().child("box")->visible);

  stage.root().child("box")->visible = true;  // changes do not outlive a visit
  // The detour through 8 makes the next jump a real entry into 6, which takes the box's hidden
  // state from the document again.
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
  // Held weakly so that the test does not keep the box alive itself; a shared pointer here would
  // never let expired() become true.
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
  // Completes the 3000 ms, of which 1000 passed on the first screen, so the hide runs while "book"
  // is showing.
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
  // The three binds under one name count once, so a click adds 1 + 10. If repeats were kept it
  // would be 13.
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
  // "a" takes out "b", which is next in line, while the pass is already under way.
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
  // The two buttons share the stage without overlapping: left covers x from 0 to 50, right from 50
  // to 100.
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
  // The release is at another point than the press but on the same control, and that is enough for
  // a click.
  stage.pointerUp(20, 20);
  EXPECT_EQ(clicks, 1);
}

TEST(GlyphBytes, WindowsCharactersBecomeTheirBytesAndBack) {
  EXPECT_EQ(glyphBytes("ÏIe"), "\xCFIe");
  EXPECT_EQ(glyphBytes("‰€"), "\x89\x80");
  EXPECT_EQ(glyphBytes("ا"), "?") << "a character with no byte";
  // 0xC3 opens a two-byte sequence whose second byte is missing.
  EXPECT_EQ(glyphBytes("\xC3"), "?") << "cut UTF-8";
  std::string all;
  // The counter is an int because a char could not reach 0x100, the end of the range. The 224
  // bytes include the few that Windows-1252 assigns no character, and those must survive the round
  // trip too.
  for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
  EXPECT_EQ(glyphBytes(glyphBytesToUtf8(all)), all);
}

}  // namespace
}  // namespace kh
