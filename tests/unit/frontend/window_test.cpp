// A screen at rest costs almost nothing: the digest of the drawn state changes with every
// field the renderer draws from (and with nothing else), and the window draws, presents
// and saves its picture only when it changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <SDL_image.h>

#include "frontend/window.h"
#include "picture_checks.h"
#include "platform/base/clock.h"
#include "platform/base/debug_log.h"
#include "platform/display/screen_document.h"
#include "platform/loop/event_loop.h"
#include "platform/media/image.h"
#include "platform/media/system.h"
#include "platform/net/network.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

// KAHKESHAN_APPDIR has to expand to a string literal, because it is joined to "/assets" by literal
// concatenation at compile time.
const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";

// A parse failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The caller then carries on with an empty document instead of dereferencing a missing
// result.
ScreenDocument smallDocument() {
  std::string error;
  auto parsed = ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],
      "art":{"back":"art/back.png","star":"art/star.png","star#2":"art/star_2.png"}})",
                                      error);
  EXPECT_TRUE(parsed) << error;
  return parsed ? *parsed : ScreenDocument{};
}

// Stands in for a running movie: nothing advances the frame by itself, so a test sets it by hand
// and sees the effect of that one number.
struct FakeMovie : MoviePlayback {
  int frame = 1;
  int currentFrame() const override { return frame; }
  int totalFrames() const override { return 10; }
};

// One of every kind the renderer draws, and a hidden control.
struct BusyStage {
  Stage stage{1024, 768};
  // Shared with the bar, as movie is with the holder, so a test changes what the control shows by
  // writing to this object and never touches the control.
  std::shared_ptr<TransferProgress> progress = std::make_shared<TransferProgress>();
  std::shared_ptr<FakeMovie> movie = std::make_shared<FakeMovie>();
  // Plain pointers into the tree. The shared pointers made in the constructor go out of scope, so
  // each of these is good only while its control stays attached to the stage.
  Control *button, *text, *bar, *clip, *picture, *strip, *planet, *hidden, *holder;
  BusyStage() {
    // Children join the root in the order of these calls, which is also their order in the tree.
    // The button must stay first: the order-of-children case undoes itself by inserting it at
    // index 0.
    auto add = [&](const std::string& name, ControlKind kind, double x, double y, double w, double h) {
      auto c = Control::make(name, kind);
      c->x = x, c->y = y, c->width = w, c->height = h;
      stage.root().addChild(c);
      return c.get();
    };
    button = add("button", ControlKind::Button, 10, 10, 96, 96);
    button->art = "back";
    text = add("text", ControlKind::Text, 200, 10, 400, 60);
    text->text = "kahkeshan";
    bar = add("bar", ControlKind::Progress, 200, 100, 300, 24);
    progress->bytesTotal = 100;
    progress->bytesLoaded = 10;
    bar->progressSource = progress;
    clip = add("star", ControlKind::Clip, 600, 100, 160, 44);
    clip->art = "star";
    clip->totalFrames = 5;
    picture = add("banner", ControlKind::Picture, 10, 200, 100, 50);
    auto img = std::make_shared<Image>();
    img->width = img->height = 1;
    img->pixels = {0xff336699};
    picture->image = img;
    holder = add("holder", ControlKind::Movie, 400, 300, 200, 150);
    holder->movie = movie;
    strip = add("strip", ControlKind::Container, 0, 500, 0, 0);
    // The strip has no size of its own; this window gives it 1024 by 200 from y 500. The planet
    // inside starts at x 512 and is 100 wide, so a press at (560, 550) lands on it, while (1000,
    // 700) misses it.
    strip->scrollRect = Rect{0, 0, 1024, 200};
    auto p = Control::make("planet", ControlKind::Button);
    p->x = 512, p->width = 100, p->height = 100, p->fill = 0xff80a0ff;
    planet = p.get();
    strip->addChild(p);
    hidden = add("hidden", ControlKind::Button, 900, 10, 50, 50);
    hidden->fill = 0xffff0000;
    hidden->visible = false;
  }
};

// Works from one base digest. Each drawn case must move the digest away from the base and its undo
// must bring back exactly the same value, so an undo that restores only part of the state also
// spoils the cases after it.
TEST(DrawSignature, ChangesWithEveryDrawnFieldAndOnlyWithThem) {
  ScreenDocument doc = smallDocument();
  BusyStage b;
  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  Renderer& r = *off.renderer();
  const std::uint64_t base = r.signature(b.stage);
  EXPECT_EQ(r.signature(b.stage), base) << "the same state, the same digest";
  off.draw(b.stage);
  EXPECT_EQ(r.signature(b.stage), base) << "drawing changes nothing";

  struct Change {
    const char* what;
    std::function<void()> change, undo;
  };
  // Same size as the picture it replaces, so the digest cannot rely on width and height to tell
  // the two apart.
  auto newImage = std::make_shared<Image>();
  newImage->width = newImage->height = 1;
  newImage->pixels = {0xff000000};
  // Keeps the first image alive while the control holds the other one, and lets the undo put back
  // the very same object rather than an equal copy.
  auto oldImage = b.picture->image;
  // Undo values must match the starting state exactly. Those BusyStage does not set, such as font
  // size 28, colour 0xff202020 and alignment center, are the control's defaults and must follow
  // them if they change. The steps of 1, 0.5 and 0.25 are exact in binary, so adding and
  // subtracting them leaves no rounding residue.
  const Change drawn[] = {
      {"x", [&] { b.button->x += 1; }, [&] { b.button->x -= 1; }},
      {"y", [&] { b.button->y += 0.5; }, [&] { b.button->y -= 0.5; }},
      {"width", [&] { b.button->width = 90; }, [&] { b.button->width = 96; }},
      {"scale", [&] { b.button->scaleX = 2; }, [&] { b.button->scaleX = 1; }},
      {"shown", [&] { b.button->visible = false; }, [&] { b.button->visible = true; }},
      {"a hidden control shown", [&] { b.hidden->visible = true; }, [&] { b.hidden->visible = false; }},
      {"clip frame", [&] { b.clip->frame = 2; }, [&] { b.clip->frame = 1; }},
      {"art", [&] { b.button->art = "star"; }, [&] { b.button->art = "back"; }},
      {"fill", [&] { b.planet->fill = 0xff000000; }, [&] { b.planet->fill = 0xff80a0ff; }},
      {"text", [&] { b.text->text = "kahkeshaN"; }, [&] { b.text->text = "kahkeshan"; }},
      {"text colour", [&] { b.text->color = 0xffffffff; }, [&] { b.text->color = 0xff202020; }},
      {"font size", [&] { b.text->fontSize = 30; }, [&] { b.text->fontSize = 28; }},
      {"alignment", [&] { b.text->align = "left"; }, [&] { b.text->align = "center"; }},
      {"progress", [&] { b.progress->bytesLoaded = 11; }, [&] { b.progress->bytesLoaded = 10; }},
      {"picture", [&] { b.picture->image = newImage; }, [&] { b.picture->image = oldImage; }},
      {"movie frame", [&] { b.movie->frame = 2; }, [&] { b.movie->frame = 1; }},
      {"scroll window moves", [&] { b.strip->scrollRect->x = 0.25; }, [&] { b.strip->scrollRect->x = 0; }},
      {"child in a scroll window", [&] { b.planet->x = 500; }, [&] { b.planet->x = 512; }},
      {"a child added", [&] { b.strip->addChild(Control::make("extra", ControlKind::Container)); },
       [&] { b.strip->removeChild(b.strip->child("extra")); }},
      {"order of children", [&] { b.stage.root().addChild(b.stage.root().childShared("button")); },
       [&] { b.stage.root().insertChild(b.stage.root().childShared("button"), 0); }},
      {"pressed", [&] { b.stage.pointerDown(50, 50); }, [&] { b.stage.pointerUp(50, 50); }},
      {"pressed planet in the strip", [&] { b.stage.pointerDown(560, 550); }, [&] { b.stage.pointerUp(560, 550); }},
  };
  // The checks are EXPECTs, so after a failure the undo still runs and the next case starts from
  // the base state.
  for (const auto& c : drawn) {
    c.change();
    EXPECT_NE(r.signature(b.stage), base) << c.what << " changes the picture";
    c.undo();
    EXPECT_EQ(r.signature(b.stage), base) << c.what << " undone";
  }
  // With the drawn list this brackets how finely a scroll offset counts: 0.25 of a pixel must
  // alter the digest and 0.001 must not. The slide test below depends on that, as its offset goes
  // on changing by ever smaller amounts.
  const Change notDrawn[] = {
      {"a hidden control moves", [&] { b.hidden->x = 10; }, [&] { b.hidden->x = 900; }},
      {"a hidden control's text", [&] { b.hidden->text = "x"; }, [&] { b.hidden->text.clear(); }},
      {"a press on nothing", [&] { b.stage.pointerDown(1000, 700); }, [&] { b.stage.pointerUp(1000, 700); }},
      {"the strip moves by a thousandth of a pixel", [&] { b.strip->scrollRect->x = 0.001; },
       [&] { b.strip->scrollRect->x = 0; }},
      {"a handler bound", [&] { b.button->bind(PointerEventType::Click, "h", [](const PointerEvent&) {}); },
       [&] { b.button->unbind(PointerEventType::Click, "h"); }},
  };
  for (const auto& c : notDrawn) {
    c.change();
    EXPECT_EQ(r.signature(b.stage), base) << c.what << " leaves the picture as it is";
    c.undo();
  }
}

// Members are destroyed in reverse order of declaration, so the window goes before the stage,
// system and loop it was opened with. Keep it last, and keep the clock and log above the loop and
// system.
class WindowAtRest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = smallDocument();
    loop = std::make_unique<EventLoop>(clock, 30);
    system = std::make_unique<HeadlessSystem>(*loop, log, true);
    std::string error;
    window = AppWindow::open(b.stage, *system, doc, kAssets, {}, error);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use window
    // without checking it for null.
    ASSERT_TRUE(window) << error;
  }
  ScreenDocument doc;
  VirtualClock clock;
  DebugLog log;
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<HeadlessSystem> system;
  BusyStage b;
  std::unique_ptr<AppWindow> window;
};

TEST_F(WindowAtRest, DrawsOnlyWhenThePictureChanges) {
  EXPECT_TRUE(window->drawFrame()) << "the first frame";
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(window->drawFrame()) << "nothing changed";
  EXPECT_EQ(window->framesDrawn(), 1u);
  b.strip->scrollRect->x = 3;
  EXPECT_TRUE(window->drawFrame()) << "the strip moved";
  EXPECT_FALSE(window->drawFrame());
  b.stage.pointerDown(50, 50);
  EXPECT_TRUE(window->drawFrame()) << "a finger on the button";
  EXPECT_FALSE(window->drawFrame());
  b.stage.pointerUp(50, 50);
  EXPECT_TRUE(window->drawFrame()) << "the finger lifted";
  b.clip->autoPlay = true;
  // One stage frame is what advances the clip; setting autoPlay alone moves nothing.
  b.stage.frame();
  EXPECT_TRUE(window->drawFrame()) << "a self-playing clip moved on";
  // The clip stays on the frame it reached, so switching autoPlay off must not count as a change
  // to the picture.
  b.clip->autoPlay = false;
  EXPECT_FALSE(window->drawFrame());
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  // The event carries this window's own id, so that it can be matched to the window when pollInput
  // takes it from the SDL queue.
  exposed.window.windowID = SDL_GetWindowID(window->sdlWindow());
  SDL_PushEvent(&exposed);
  EXPECT_TRUE(window->pollInput());
  EXPECT_TRUE(window->drawFrame()) << "the window was exposed: drawn whatever the digest says";
  // One draw each for the first frame, the strip, the press, the release, the clip and the
  // exposure.
  EXPECT_EQ(window->framesDrawn(), 6u);
}

TEST_F(WindowAtRest, AnEasedSlideIsDrawnWhileItMovesAndRestsOnceItStands) {
  // The main menu's easing: the window goes 0.2 of the way to its target on every frame,
  // never quite reaching it.
  window->drawFrame();
  // The distance left after n frames is 5120 * 0.8^n. Frame 30 still moves about 1.6 pixels with
  // some 6.3 to go, whereas by frame 75 less than a thousandth of a pixel is left. The two bounds
  // below come from these figures.
  double currentX = 0, target = 1024 * 5;
  int drawn = 0, lastDrawnAt = 0;
  for (int frame = 1; frame <= 300; ++frame) {
    currentX += (target - currentX) * 0.2;
    b.strip->scrollRect = Rect{currentX, 0, 1024, 200};
    if (window->drawFrame()) {
      ++drawn;
      lastDrawnAt = frame;
    }
  }
  EXPECT_GE(drawn, 30) << "every frame of the visible slide is drawn";
  EXPECT_LT(lastDrawnAt, 75) << "then the window rests, though the numbers still creep";
  // The offset stops just short of 5120: in the end a fifth of the remaining gap is too small to
  // change a double of that size. Rest therefore cannot be detected by waiting for the target to
  // be reached.
  EXPECT_NE(currentX, target);
}

TEST_F(WindowAtRest, ThePictureIsWhatTheWindowShowsAndIsSavedOnlyWhenItChanges) {
  namespace fs = std::filesystem;
  test::TempDir dir("window");
  std::string png = (dir.path() / "window.png").string(), error;
  // No frame has been drawn yet, so the screenshot has to draw the stage itself.
  ASSERT_TRUE(window->screenshot(png, error)) << error;
  SDL_Surface* saved = IMG_Load(png.c_str());
  ASSERT_NE(saved, nullptr);
  test::Picture shot = test::fromSurface(saved);
  SDL_FreeSurface(saved);
  // The sizes are asserted because the loop below uses one index for both pixel arrays.
  ASSERT_EQ(shot.w, 1024);
  ASSERT_EQ(shot.h, 768);
  OffscreenRenderer off(doc, kAssets);
  off.draw(b.stage);
  test::Picture expected = test::snapshot(off);
  // Counts pixels further apart than the tolerance of 2, so slight rounding differences pass but
  // not a single larger one does.
  int differing = 0;
  for (std::size_t i = 0; i < shot.px.size(); ++i)
    if (!test::near(shot.px[i], expected.px[i], 2)) ++differing;
  EXPECT_EQ(differing, 0) << "the window's picture is the stage as drawn";
  EXPECT_FALSE(window->drawFrame()) << "the picture's draw was shown: nothing left to draw";

  // Setting the file time back an hour makes a rewrite visible even if it comes within the
  // resolution of the file system's clock.
  auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(png, old);
  std::uint64_t frames = window->framesDrawn();
  ASSERT_TRUE(window->screenshot(png, error)) << error;
  EXPECT_EQ(fs::last_write_time(png), old) << "unchanged picture: the file is left alone";
  EXPECT_EQ(window->framesDrawn(), frames) << "and nothing was drawn";
  // A changed picture replaces the file whole: one who opened the old one still reads it
  // all (here through a second link), and no temporary file is left beside it.
  const std::string held = (dir.path() / "held.png").string();
  // Both names now refer to the same file. Replacing window.png by a new file leaves held.png with
  // the old contents and brings the link count of window.png back to 1; writing in place would
  // keep it at 2.
  fs::create_hard_link(png, held);
  const auto before = fs::file_size(png);
  b.text->text = "changed";
  ASSERT_TRUE(window->screenshot(png, error)) << error;
  EXPECT_NE(fs::last_write_time(png), old) << "a changed picture is saved";
  EXPECT_EQ(fs::file_size(held), before) << "the old picture was not rewritten in place";
  EXPECT_EQ(fs::hard_link_count(png), 1u);
  // The extra link goes first, so that the listing holds window.png alone unless a temporary file
  // was left behind.
  fs::remove(held);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"window.png"});
  // The picture has not changed since the last save, so an unchanged digest is not enough to skip
  // saving: the file must also still be there.
  fs::remove(png);
  ASSERT_TRUE(window->screenshot(png, error)) << error;
  EXPECT_TRUE(fs::exists(png)) << "a removed file is written again";
}

}  // namespace
}  // namespace kh
