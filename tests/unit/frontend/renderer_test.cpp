// Drawing the display tree offscreen: what the tree says is where the pixels are, hidden
// controls leave no trace, and the app's screens drawn from the built screen document
// (kept as PNGs in the test output folder to look at).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "frontend/renderer.h"
#include "picture_checks.h"
#include "support/wiring_defects.h"
#include "platform/base/cp1252.h"
#include "platform/display/screen_document.h"
#include "platform/media/image.h"
#include "platform/net/network.h"

namespace kh {
namespace {

using test::artPicture;
using test::artSeen;
using test::inkBetween;
using test::meanLuma;
using test::Picture;
using test::snapshot;

const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";
const std::filesystem::path kOut = KAHKESHAN_TEST_OUTPUT "/frontend";

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xffffff; }
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

std::shared_ptr<Control> filled(const std::string& name, ControlKind kind, double x, double y, double w, double h,
                                std::uint32_t fill) {
  auto c = Control::make(name, kind);
  c->x = x;
  c->y = y;
  c->width = w;
  c->height = h;
  c->fill = fill;
  return c;
}

class SmallStage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto parsed = ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],
      "art":{"back":"art/back.png","missing":"art/none.png"},
      "fonts":{"glyph":"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
               "latin":"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}})",
                                        error);
    ASSERT_TRUE(parsed) << error;
    doc = *parsed;
  }
  // Opaque art over the whole layout ("sky") and transparent art ("back").
  static ScreenDocument skyDocument() {
    std::string error;
    auto parsed = ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],
      "art":{"sky":"art/bg_menu.png","back":"art/back.png"}})",
                                        error);
    EXPECT_TRUE(parsed) << error;
    return parsed.value_or(ScreenDocument{});
  }
  ScreenDocument doc;
  Stage stage{1024, 768};
};

TEST_F(SmallStage, ControlsAreDrawnWhereTheTreeSaysAndHiddenOnesAreNot) {
  stage.root().addChild(filled("red", ControlKind::Button, 100, 100, 200, 100, 0xffff0000));
  auto hidden = filled("hidden", ControlKind::Button, 400, 100, 100, 100, 0xff00ff00);
  hidden->visible = false;
  stage.root().addChild(hidden);
  // A container moved and scaled: its child lands at 600 + 2*10 = 620 .. 660.
  auto group = Control::make("group", ControlKind::Container);
  group->x = 600;
  group->y = 300;
  group->scaleX = group->scaleY = 2;
  group->addChild(filled("blue", ControlKind::Button, 10, 10, 20, 20, 0xff0000ff));
  stage.root().addChild(group);
  auto shut = Control::make("shut", ControlKind::Container);
  shut->visible = false;
  shut->addChild(filled("in_hidden_parent", ControlKind::Button, 100, 500, 100, 100, 0xffffff00));
  stage.root().addChild(shut);
  auto art = Control::make("art", ControlKind::Button);
  art->x = 800, art->y = 600, art->width = 96, art->height = 96, art->art = "back";
  stage.root().addChild(art);
  auto missing = filled("missing", ControlKind::Button, 850, 100, 50, 50, 0xff808080);
  missing->art = "missing";  // the file is absent: its fill shows instead, no crash
  stage.root().addChild(missing);
  test::allowWiringDefects(1);  // the absent file is a defect of the app's wiring

  OffscreenRenderer off(doc, kAssets);
  ASSERT_TRUE(off.ok());
  off.draw(stage);
  std::string error;
  ASSERT_TRUE(off.savePng((kOut / "small_stage.png").string(), error)) << error;

  struct Sample {
    int x, y;
    std::uint32_t expected;
    const char* what;
  } samples[] = {
      {200, 150, 0xff0000, "inside the red button"},
      {100, 100, 0xff0000, "its top-left corner"},
      {299, 199, 0xff0000, "its bottom-right pixel"},
      {300, 150, 0x000000, "just right of it"},
      {450, 150, 0x000000, "a hidden control is not drawn"},
      {640, 340, 0x0000ff, "the scaled child"},
      {619, 340, 0x000000, "left of the scaled child"},
      {659, 359, 0x0000ff, "the scaled child's last pixel"},
      {150, 550, 0x000000, "a child of a hidden parent"},
      {875, 125, 0x808080, "fill of a control whose art is missing"},
  };
  for (const auto& s : samples) EXPECT_EQ(rgb(off.pixel(s.x, s.y)), s.expected) << s.what;
  EXPECT_NE(rgb(off.pixel(848, 648)), 0u) << "the back button's art";
}

TEST_F(SmallStage, TextsProgressBarsPicturesAndClipFrames) {
  auto glyphText = Control::make("msg", ControlKind::Text);
  glyphText->x = 100, glyphText->y = 100, glyphText->width = 600, glyphText->height = 80;
  glyphText->font = "glyph";
  glyphText->fontSize = 48;
  glyphText->color = 0xffffffff;
  glyphText->text = glyphBytes("!SvÃº toTwj nj SºoT¹ÄH");
  stage.root().addChild(glyphText);
  auto latin = Control::make("latin", ControlKind::Text);
  latin->x = 100, latin->y = 200, latin->width = 600, latin->height = 60;
  latin->fontSize = 40;
  latin->color = 0xffffffff;
  latin->text = "kahkeshan 45%";
  stage.root().addChild(latin);
  auto persian = Control::make("persian", ControlKind::Text);
  persian->x = 100, persian->y = 280, persian->width = 600, persian->height = 60;
  persian->font = "persian";
  persian->fontSize = 40;
  persian->color = 0xffffffff;
  persian->text = "\u06A9\u0647\u06A9\u0634\u0627\u0646 4";  // our own Unicode Persian, logical order
  stage.root().addChild(persian);

  auto progress = std::make_shared<TransferProgress>();
  progress->bytesLoaded = 50;
  progress->bytesTotal = 100;
  auto bar = filled("bar", ControlKind::Progress, 100, 400, 400, 30, 0xff00c000);
  bar->progressSource = progress;
  stage.root().addChild(bar);
  // The same bar on a right-to-left screen fills from its right end.
  auto rtl = filled("rtl", ControlKind::Progress, 100, 450, 400, 30, 0xff00c000);
  rtl->align = "right";
  rtl->progressSource = progress;
  stage.root().addChild(rtl);

  auto image = std::make_shared<Image>();
  image->width = 2;
  image->height = 2;
  image->pixels = {0xff2040ff, 0xff2040ff, 0xff2040ff, 0xff2040ff};
  auto pic = Control::make("banner", ControlKind::Picture);
  pic->x = 700, pic->y = 400, pic->width = 200, pic->height = 100;
  pic->image = image;
  stage.root().addChild(pic);

  OffscreenRenderer off(doc, kAssets);
  off.draw(stage);
  std::string error;
  ASSERT_TRUE(off.savePng((kOut / "texts.png").string(), error)) << error;

  auto litPixels = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (channel(off.pixel(x, y), 16) > 128) ++n;
    return n;
  };
  EXPECT_GT(litPixels(100, 100, 700, 180), 500) << "the glyph text is drawn";
  EXPECT_GT(litPixels(100, 200, 700, 260), 500) << "the Latin text is drawn";
  EXPECT_GT(litPixels(100, 280, 700, 340), 300) << "the Persian text is drawn";
  EXPECT_EQ(litPixels(0, 0, 1024, 95) + litPixels(0, 350, 1024, 395), 0) << "nothing outside the fields";
  EXPECT_EQ(rgb(off.pixel(150, 415)), 0x00c000u) << "the loaded half of the bar";
  EXPECT_NE(rgb(off.pixel(450, 415)), 0x00c000u) << "the missing half";
  EXPECT_EQ(rgb(off.pixel(450, 465)), 0x00c000u) << "a bar aligned right: its loaded half is on the right";
  EXPECT_EQ(rgb(off.pixel(301, 465)), 0x00c000u) << "up to its middle";
  EXPECT_NE(rgb(off.pixel(298, 465)), 0x00c000u) << "and no further";
  EXPECT_NE(rgb(off.pixel(150, 465)), 0x00c000u) << "its missing half is on the left";
  EXPECT_EQ(rgb(off.pixel(800, 450)), 0x2040ffu) << "a run-time picture";
}

// A strip behind a scroll window: a container at (200, 100) whose window shows its own
// x 300..500, y 0..100 (stage 200..400, 100..200); a red box half in the window, a green
// one half out at the other edge, a blue one outside.
std::shared_ptr<Control> clippedStrip() {
  auto strip = Control::make("strip", ControlKind::Container);
  strip->x = 200;
  strip->y = 100;
  strip->scrollRect = Rect{300, 0, 200, 100};
  strip->addChild(filled("red", ControlKind::Button, 250, 0, 100, 150, 0xffff0000));    // stage 150..250
  strip->addChild(filled("green", ControlKind::Button, 450, 20, 100, 50, 0xff00ff00));  // stage 350..450
  strip->addChild(filled("blue", ControlKind::Button, 600, 20, 100, 50, 0xff0000ff));   // stage 500..600
  return strip;
}

TEST_F(SmallStage, AScrollWindowShowsOnlyWhatLiesInItAtTheContainersPlace) {
  stage.root().addChild(clippedStrip());
  struct Sample {
    double x, y;
    std::uint32_t expected;
    const char* what;
  } samples[] = {
      {200.5, 150, 0xff0000, "the red box's shown half starts at the window's left edge"},
      {249.5, 150, 0xff0000, "and ends where the box ends"},
      {199.5, 150, 0x000000, "its other half, left of the window, is not drawn"},
      {160, 150, 0x000000, "nor further left"},
      {225, 199.5, 0xff0000, "the window's last row"},
      {225, 200.5, 0x000000, "below the window the box goes on, unseen"},
      {350.5, 150, 0x00ff00, "the green box's shown half"},
      {399.5, 150, 0x00ff00, "up to the window's right edge"},
      {400.5, 150, 0x000000, "not beyond it"},
      {550, 150, 0x000000, "the blue box outside the window"},
  };
  OffscreenRenderer off(doc, kAssets);
  off.draw(stage);
  for (const auto& s : samples)
    EXPECT_EQ(rgb(off.pixel(int(s.x), int(s.y))), s.expected) << s.what << " at " << s.x << "," << s.y;
  std::string error;
  ASSERT_TRUE(off.savePng((kOut / "scroll_window.png").string(), error)) << error;

  // The same through the letterbox of a wider output: 1280x800 shows the layout at scale
  // 800/768 with bars left and right; the window is mapped with everything else.
  SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, 1280, 800, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(wide, nullptr);
  SDL_Renderer* sw = SDL_CreateSoftwareRenderer(wide);
  ASSERT_NE(sw, nullptr);
  {
    Renderer r(sw, doc, kAssets);
    r.draw(stage);
    SDL_RenderPresent(sw);
    Picture out = test::fromSurface(wide);
    for (const auto& s : samples) {
      // Two output pixels away from every edge, so rounding of the scaled edges cannot decide.
      double ox = 0, oy = 0;
      r.letterbox().toOutput(s.x, s.y, ox, oy);
      bool nearEdge = false;
      for (double edge : {150.0, 200.0, 250.0, 350.0, 400.0, 450.0})
        if (std::abs(s.x - edge) * r.letterbox().scale < 2.5) nearEdge = true;
      if (std::abs(s.y - 200) * r.letterbox().scale < 2.5) nearEdge = true;
      if (nearEdge) continue;
      EXPECT_EQ(rgb(out.at(int(ox), int(oy))), s.expected) << s.what << " (letterboxed)";
    }
    double ox = 0, oy = 0;
    r.letterbox().toOutput(199, 150, ox, oy);
    EXPECT_EQ(rgb(out.at(int(ox) - 2, int(oy))), 0u) << "left of the mapped window";
    r.letterbox().toOutput(201, 150, ox, oy);
    EXPECT_EQ(rgb(out.at(int(ox) + 2, int(oy))), 0xff0000u) << "right of the mapped window's edge";
  }
  SDL_DestroyRenderer(sw);
  SDL_FreeSurface(wide);
}

TEST_F(SmallStage, APressedButtonShowsItsDownPictureOrIsDrawnDarkerAndSmaller) {
  std::string error;
  auto parsed = ScreenDocument::parse(R"({"layout":{"width":1024,"height":768},"positions":[],
      "art":{"btn":"art/back.png","btn#2":"art/exit_app.png","plain":"art/back.png"}})",
                                      error);
  ASSERT_TRUE(parsed) << error;
  ScreenDocument framed = *parsed;
  auto withDown = Control::make("with_down", ControlKind::Button);
  withDown->x = 100, withDown->y = 100, withDown->width = 96, withDown->height = 96, withDown->art = "btn";
  auto plain = Control::make("plain", ControlKind::Button);
  plain->x = 400, plain->y = 100, plain->width = 96, plain->height = 96, plain->art = "plain";
  auto label = filled("label", ControlKind::Text, 0, 0, 96, 96, 0);
  label->interactive = false;  // taps go through to the button; the label is pressed with it
  plain->addChild(label);
  stage.root().addChild(withDown);
  stage.root().addChild(plain);
  Picture up = artPicture(framed, kAssets, "btn"), down = artPicture(framed, kAssets, "btn#2");
  Rect whole{0, 0, 1024, 768};
  OffscreenRenderer off(framed, kAssets);

  off.draw(stage);
  EXPECT_GT(artSeen(snapshot(off), up, withDown->stageBounds(), whole).share(), 0.97);
  Rect b = plain->stageBounds();
  Rect middle{b.x + 10, b.y + 10, b.w - 20, b.h - 20};
  double litUp = meanLuma(snapshot(off), middle);

  stage.pointerDown(148, 148);
  off.draw(stage);
  Picture pressed = snapshot(off);
  EXPECT_GT(artSeen(pressed, down, withDown->stageBounds(), whole).share(), 0.97) << "the #2 picture while pressed";
  EXPECT_EQ(withDown->frame, 1) << "the pressed look leaves the control's own frame alone";
  stage.pointerUp(148, 148);

  stage.pointerDown(420, 120);  // on the label, which lets the press through to the button
  off.draw(stage);
  Picture dark = snapshot(off);
  ASSERT_TRUE(off.savePng((kOut / "pressed_button.png").string(), error)) << error;
  EXPECT_LT(artSeen(dark, up, plain->stageBounds(), whole).share(), 0.3) << "no longer the plain picture";
  EXPECT_LT(meanLuma(dark, middle), litUp * 0.9) << "darker";
  EXPECT_EQ(rgb(dark.at(int(b.x) + 1, int(b.y + b.h / 2))), 0u) << "smaller: its edge shows what lies below";
  stage.pointerMove(700, 400);
  off.draw(stage);
  EXPECT_GT(artSeen(snapshot(off), up, b, whole).share(), 0.97) << "the finger slid off: drawn as before";
  stage.pointerUp(700, 400);
}

TEST_F(SmallStage, NothingOfTheLastFrameShowsThroughTheNext) {
  const ScreenDocument withSky = skyDocument();
  OffscreenRenderer off(withSky, kAssets);
  // A frame full of red, then a frame of an opaque background over the whole screen.
  auto red = filled("red", ControlKind::Button, 0, 0, 1024, 768, 0xffff0000);
  stage.root().addChild(red);
  off.draw(stage);
  ASSERT_EQ(rgb(off.pixel(0, 0)), 0xff0000u);
  stage.root().removeChild(red.get());
  auto sky = Control::make("sky", ControlKind::Picture);
  sky->width = 1024, sky->height = 768, sky->art = "sky";
  stage.root().addChild(sky);
  off.draw(stage);
  Picture art = artPicture(withSky, kAssets, "sky");
  EXPECT_GT(artSeen(snapshot(off), art, sky->stageBounds(), Rect{0, 0, 1024, 768}, 2).share(), 0.99);
  // The background a pixel off: the column it leaves is cleared, not last frame's.
  stage.root().insertChild(red, 0);
  off.draw(stage);
  stage.root().removeChild(red.get());
  sky->x = 1;
  off.draw(stage);
  EXPECT_EQ(rgb(off.pixel(0, 300)), 0u);
  // Transparent art over the whole screen does not hide what lies below it either.
  sky->x = 0;
  sky->art = "back";
  stage.root().insertChild(red, 0);
  off.draw(stage);
  stage.root().removeChild(red.get());
  off.draw(stage);
  EXPECT_EQ(rgb(off.pixel(2, 2)), 0u) << "a transparent corner of the stretched art";
}

TEST_F(SmallStage, WhatAnOpaqueCoverHidesIsNeitherDrawnNorDecoded) {
  const ScreenDocument withSky = skyDocument();
  OffscreenRenderer off(withSky, kAssets);
  auto under = Control::make("under", ControlKind::Picture);
  under->width = 1024, under->height = 768, under->art = "back";
  auto sky = Control::make("sky", ControlKind::Picture);
  sky->width = 1024, sky->height = 768, sky->art = "sky";
  auto blue = filled("blue", ControlKind::Button, 10, 10, 20, 20, 0xff0000ff);
  stage.root().addChild(filled("red", ControlKind::Button, 0, 0, 1024, 768, 0xffff0000));
  stage.root().addChild(under);
  stage.root().addChild(sky);
  stage.root().addChild(blue);
  off.draw(stage);
  EXPECT_EQ(off.renderer()->drawnCount(), 2) << "the background and what lies over it";
  EXPECT_EQ(off.renderer()->cachedTextures(), 1u) << "the art beneath was never decoded";
  EXPECT_EQ(rgb(off.pixel(15, 15)), 0x0000ffu);
  Picture art = artPicture(withSky, kAssets, "sky");
  EXPECT_GT(artSeen(snapshot(off), art, sky->stageBounds(), Rect{100, 100, 800, 600}, 2).share(), 0.99);

  // A run-time picture covers what lies beneath it when it is opaque all over (the banner
  // over the intro's background), and not with a single transparent pixel.
  auto picture = std::make_shared<Image>();
  picture->width = 64, picture->height = 48;
  picture->pixels.assign(64 * 48, 0xff00ff00u);
  auto banner = Control::make("banner", ControlKind::Picture);
  banner->width = 1024, banner->height = 768, banner->image = picture;
  stage.root().insertChild(banner, 3);
  off.draw(stage);
  EXPECT_EQ(off.renderer()->drawnCount(), 2);
  EXPECT_EQ(rgb(off.pixel(500, 400)), 0x00ff00u);
  auto holed = std::make_shared<Image>(*picture);
  holed->pixels[0] = 0;
  banner->image = holed;
  off.draw(stage);
  EXPECT_EQ(off.renderer()->drawnCount(), 3) << "the sky shows through the hole";
  // Nor when it is a pixel short of the layout area: the sky beneath covers then.
  banner->image = picture;
  banner->width = 1023;
  off.draw(stage);
  EXPECT_EQ(off.renderer()->drawnCount(), 3);
  EXPECT_NE(rgb(off.pixel(1023, 400)), 0x00ff00u);
}

// The app's screens, built from the screen document the build ships.
class AppScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto loaded = ScreenDocument::load(kAssets / "screens.json", error);
    ASSERT_TRUE(loaded) << error;
    doc = std::make_unique<ScreenDocument>(std::move(*loaded));
    stage = std::make_unique<Stage>(doc->width, doc->height);
    placer = std::make_unique<ScreenPlacer>(*stage, *doc);
    off = std::make_unique<OffscreenRenderer>(*doc, kAssets);
    ASSERT_TRUE(off->ok());
  }
  void arrive(int position) {
    placer->arrive(current, position);
    current = position;
  }
  Control& find(const std::string& name) {
    Control* c = stage->root().find(name);
    if (!c) throw std::runtime_error("no control " + name);
    return *c;
  }
  // The art picture of a shown control, seen at its place (share of its opaque pixels).
  double artShare(const std::string& name, const Picture& drawn) {
    Control& c = find(name);
    return artSeen(drawn, artPicture(*doc, kAssets, c.art), c.stageBounds(), Rect{0, 0, doc->width, doc->height})
        .share();
  }
  // Ink of a text field: pixels that change when its text is drawn, inside and outside its box.
  test::Ink inkOf(Control& field) {
    off->draw(*stage);
    Picture with = snapshot(*off);
    std::string text = field.text;
    field.text.clear();
    off->draw(*stage);
    Picture without = snapshot(*off);
    field.text = text;
    return inkBetween(with, without, field.stageBounds());
  }
  // Draws, saves, and checks the picture is not blank (many colours, not one).
  void shoot(const std::string& file) {
    off->draw(*stage);
    std::string error;
    ASSERT_TRUE(off->savePng((kOut / file).string(), error)) << error;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 768; y += 16)
      for (int x = 0; x < 1024; x += 16) colours.insert(rgb(off->pixel(x, y)));
    EXPECT_GT(colours.size(), 50u) << file << " looks blank";
  }
  // The main menu's carousel: the strip of eight planets on top of the display, seen
  // through its window with left edge currentX.
  std::shared_ptr<Control> planetStrip(double currentX) {
    auto holder = Control::make("holder", ControlKind::Container);
    for (int n = 1; n <= 8; ++n) {
      auto p = doc->makeSymbol("PLANET" + std::to_string(n));
      EXPECT_TRUE(p);
      if (!p) continue;
      p->x = doc->width * (n - 1) + doc->width / 2;
      p->y = doc->height / 2;
      holder->addChild(p);
    }
    holder->scrollRect = Rect{currentX, 0, doc->width, doc->height};
    stage->putOnTop(holder);
    return holder;
  }
  // Where planet n's face is drawn on the stage.
  Rect planetFace(const Control& holder, int n) {
    return holder.child("PLANET" + std::to_string(n) + ".face")->stageBounds();
  }
  std::unique_ptr<ScreenDocument> doc;
  std::unique_ptr<Stage> stage;
  std::unique_ptr<ScreenPlacer> placer;
  std::unique_ptr<OffscreenRenderer> off;
  int current = 0;
};

TEST_F(AppScreens, StartAndIntro) {
  arrive(1);
  shoot("screen_start.png");
  arrive(2);
  find("loader_txt").text = "45%";
  find("loadprogress").frame = 3;
  shoot("screen_intro.png");
  // The loader's frames are different pictures.
  Rect b = find("loadprogress").stageBounds();
  std::uint32_t before = 0, after = 0;
  for (int dy = 0; dy < 60; dy += 3)
    for (int dx = 0; dx < 60; dx += 3) before += off->pixel(int(b.x) + dx, int(b.y) + dy) & 0xff;
  find("loadprogress").frame = 7;
  off->draw(*stage);
  for (int dy = 0; dy < 60; dy += 3)
    for (int dx = 0; dx < 60; dx += 3) after += off->pixel(int(b.x) + dx, int(b.y) + dy) & 0xff;
  EXPECT_NE(before, after);
}

TEST_F(AppScreens, MainMenuWithPlanetsAndContentPanel) {
  arrive(84);
  auto holder = planetStrip(0);
  shoot("screen_menu.png");
  // Planet 1 stands in the middle: its centre is not the sky behind it.
  std::uint32_t centre = off->pixel(512, 384);
  EXPECT_GT(channel(centre, 16) + channel(centre, 8), 200) << "planet 1 is bright in the middle";
  // Half-way to planet 2: the carousel in motion.
  holder->scrollRect->x = doc->width / 2;
  shoot("screen_menu_moving.png");
  find("content").visible = true;
  find("content_txt").text = glyphBytes("... IÀ pIÃº yÃQ j¼±ºHj ÏIe nj");
  auto progress = std::make_shared<TransferProgress>();
  progress->bytesLoaded = 40;
  progress->bytesTotal = 100;
  find("content_prog").progressSource = progress;
  holder->scrollRect->x = 0;
  shoot("screen_menu_content.png");
  test::Ink ink = inkOf(find("content_txt"));
  EXPECT_GT(ink.inside, 400) << "the panel's text is drawn in its field";
  EXPECT_EQ(ink.outside, 0) << "and nowhere else";
  // The panel's bar, 40 % loaded, fills from its right end.
  Rect bar = find("content_prog").stageBounds();
  const int barY = int(bar.y + bar.h / 2);
  std::uint32_t right = off->pixel(int(bar.x + bar.w * 0.8), barY), left = off->pixel(int(bar.x + bar.w * 0.2), barY);
  EXPECT_GT(channel(right, 8), channel(right, 16) + 40) << "the loaded part, on the right, is green";
  EXPECT_LT(channel(left, 8), channel(left, 16) + 40) << "the part still to come, on the left, is not";
}

TEST_F(AppScreens, MainMenuShowsTheArtOfEveryControlAtItsPlace) {
  arrive(84);
  auto holder = planetStrip(0);
  off->draw(*stage);
  Picture drawn = snapshot(*off);
  for (const char* name : {"karnameh", "friendbt", "helpbt", "sokhanbt", "aboutbt", "exit_app"})
    EXPECT_GT(artShare(name, drawn), 0.97) << name;
  EXPECT_GT(artShare("bg_menu", drawn), 0.8) << "the sky around the planet and the controls";
  Rect whole{0, 0, doc->width, doc->height};
  Rect face1 = planetFace(*holder, 1);
  EXPECT_NEAR(face1.x + face1.w / 2, 512, 1e-9) << "planet 1 stands in the middle";
  test::ArtSeen planet1 = artSeen(drawn, artPicture(*doc, kAssets, "planet1"), face1, whole);
  EXPECT_GT(planet1.sampled, 1000);
  EXPECT_GT(planet1.share(), 0.97) << "planet 1's art at its place";

  // The window on planet 4: planet 4 now stands where planet 1 stood.
  holder->scrollRect->x = doc->width * 3;
  off->draw(*stage);
  drawn = snapshot(*off);
  EXPECT_GT(artSeen(drawn, artPicture(*doc, kAssets, "planet4"), planetFace(*holder, 4), whole).share(), 0.97);
  EXPECT_LT(artSeen(drawn, artPicture(*doc, kAssets, "planet1"), face1, whole).share(), 0.3);
  EXPECT_GT(artShare("karnameh", drawn), 0.97) << "the controls under the strip stay";
}

TEST_F(AppScreens, TheStripHalfWayShowsHalfOfEachNeighbouringPlanet) {
  arrive(84);
  auto holder = planetStrip(doc->width / 2);
  off->draw(*stage);
  Picture drawn = snapshot(*off);
  Rect whole{0, 0, doc->width, doc->height};
  struct Half {
    int planet;
    double left, right;  // the face's shown stage columns
  } halves[] = {{1, 0, 180}, {2, 844, 1024}};
  for (const auto& h : halves) {
    Rect face = planetFace(*holder, h.planet);
    Picture art = artPicture(*doc, kAssets, "planet" + std::to_string(h.planet));
    test::ArtSeen all = artSeen(drawn, art, face, Rect{-4096, 0, 8192, 768});
    test::ArtSeen seen = artSeen(drawn, art, face, whole);
    EXPECT_NEAR(face.x + (h.planet == 1 ? face.w : 0), h.planet == 1 ? h.right : h.left, 1e-9);
    EXPECT_NEAR(seen.sampled, all.sampled / 2, all.sampled / 20)
        << "half of planet " << h.planet << " is in the window";
    EXPECT_GT(seen.share(), 0.97) << "and that half is drawn from its art";
  }
  EXPECT_GT(artShare("helpbt", drawn), 0.97);
}

TEST_F(AppScreens, APressedMenuButtonAndPlanetLookPressed) {
  arrive(84);
  auto holder = planetStrip(0);
  Rect k = find("karnameh").stageBounds();
  Rect face = planetFace(*holder, 1);
  off->draw(*stage);
  double planetLit = meanLuma(snapshot(*off), Rect{face.x + 90, face.y + 90, 180, 180});
  stage->pointerDown(k.x + k.w / 2, k.y + k.h / 2);
  off->draw(*stage);
  Picture drawn = snapshot(*off);
  shoot("screen_menu_pressed.png");
  EXPECT_LT(artShare("karnameh", drawn), 0.5) << "the report-card control is drawn pressed";
  EXPECT_GT(artShare("friendbt", drawn), 0.97) << "its neighbours are not";
  stage->pointerUp(k.x + k.w / 2, k.y + k.h / 2);
  off->draw(*stage);
  EXPECT_GT(artShare("karnameh", snapshot(*off)), 0.97) << "released: as before";

  stage->pointerDown(512, 384);  // on planet 1's face: the planet button is pressed
  off->draw(*stage);
  EXPECT_LT(meanLuma(snapshot(*off), Rect{face.x + 90, face.y + 90, 180, 180}), planetLit * 0.9);
  stage->pointerUp(512, 384);
}

TEST_F(AppScreens, NoStarOrSparkleOfAScreensSkyLiesUnderItsTexts) {
  // The sky of a screen: the picture over the whole stage that everything else stands on.
  std::map<std::string, Picture> skies;
  int marksChecked = 0;
  for (const auto& [n, position] : doc->positions) {
    arrive(n);
    const Control* sky = nullptr;
    for (const auto& c : stage->root().children())
      if (c->kind() == ControlKind::Picture && c->art.rfind("bg_", 0) == 0 && c->x == 0 && c->y == 0 &&
          c->width == doc->width && c->height == doc->height)
        sky = c.get();
    if (!sky) continue;
    if (!skies.count(sky->art)) skies[sky->art] = artPicture(*doc, kAssets, sky->art);
    const Picture& art = skies[sky->art];
    ASSERT_EQ(art.w, int(doc->width)) << sky->art;
    // Texts (also those that get theirs later, as the message box's) and framed pictures
    // (the carousel's dots, star badges); on the main menu also each planet's name in the
    // middle of the stage.
    std::vector<std::pair<std::string, Rect>> marks;
    std::function<void(const Control&)> collect = [&](const Control& c) {
      if (c.kind() == ControlKind::Text || c.kind() == ControlKind::Clip) marks.emplace_back(c.name(), c.stageBounds());
      for (const auto& ch : c.children()) collect(*ch);
    };
    collect(stage->root());
    std::shared_ptr<Control> strip;
    if (position.label == "maina")
      for (int planet = 1; planet <= 8; ++planet) {
        if (strip) stage->removeFromDisplay(strip.get());
        strip = planetStrip(doc->width * (planet - 1));
        marks.emplace_back("name of planet " + std::to_string(planet),
                           strip->child("PLANET" + std::to_string(planet) + ".name")->stageBounds());
      }
    if (strip) stage->removeFromDisplay(strip.get());
    for (const auto& [name, r] : marks) {
      int bright = 0;
      for (int y = std::max(0, int(r.y)); y < std::min(art.h, int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(art.w, int(r.x + r.w)); ++x) {
          std::uint32_t p = art.at(x, y);
          if (std::min({channel(p, 16), channel(p, 8), channel(p, 0)}) >= 200) ++bright;
        }
      EXPECT_EQ(bright, 0) << sky->art << " under " << name << " at position " << n;
      ++marksChecked;
    }
  }
  EXPECT_GT(marksChecked, 200);
  EXPECT_TRUE(skies.count("bg_menu") && skies.count("bg_start") && skies.count("bg_book5"));
}

TEST_F(AppScreens, BookScreenWithALessonDownloading) {
  arrive(86);
  ASSERT_EQ(stage->root().children().front()->name(), "bg_book");
  for (const auto& c : stage->root().children())
    if (c->name().rfind("dl_", 0) == 0) c->visible = true;
  // Lesson 1 present (its tile looks ready), lesson 2 downloading, the others missing.
  find("dl_411").visible = false;
  find("ready_411").visible = true;
  find("dl_412").visible = false;
  find("prog_412").visible = true;
  auto progress = std::make_shared<TransferProgress>();
  progress->bytesLoaded = 1;
  progress->bytesTotal = 2;
  find("prog_412").child("prog")->progressSource = progress;
  shoot("screen_book5.png");
  Rect bar = find("prog_412").stageBounds();
  std::uint32_t loaded = off->pixel(int(bar.x + bar.w * 0.75), int(bar.y + bar.h / 2));
  std::uint32_t missing = off->pixel(int(bar.x + bar.w * 0.25), int(bar.y + bar.h / 2));
  EXPECT_GT(channel(loaded, 8), channel(loaded, 16) + 40) << "the loaded part is green";
  EXPECT_NE(rgb(loaded), rgb(missing));
  // Half full, read from the right: the fill's colour runs from the bar's right end to its
  // middle, no further.
  Picture drawn = snapshot(*off);
  int y = int(bar.y + bar.h / 2), firstFilled = -1;
  for (int x = int(bar.x + bar.w) - 1; x >= int(bar.x); --x)
    if (test::near(drawn.at(x, y), loaded, 40)) firstFilled = x;
  EXPECT_NEAR(bar.x + bar.w - firstFilled, bar.w / 2, 4) << "the fill ends half-way along the bar";
  EXPECT_GT(artShare("back", drawn), 0.97) << "the back control";
  EXPECT_GT(artShare("dl_413", drawn), 0.97) << "a download control";
  EXPECT_GT(artShare("o_f3", drawn), 0.6) << "a lesson tile around its label";
  EXPECT_GT(artShare("ready_411", drawn), 0.6) << "the present lesson's tile looks ready to open";
  for (const char* field : {"book_title", "o_f1.label", "o_f5.label"}) {
    Control* f = field == std::string("book_title") ? &find(field) : stage->root().child(field);
    ASSERT_NE(f, nullptr) << field;
    test::Ink ink = inkOf(*f);
    EXPECT_GT(ink.inside, 150) << field << ": its text is drawn in its box";
    EXPECT_EQ(ink.outside, 0) << field << ": and nowhere else";
  }
  // The ready look is its own picture: the tiles of missing and downloading lessons do not
  // show it, and no tile shows a gold star (a grade the pupil has not earned).
  Picture ready = artPicture(*doc, kAssets, "tile_ready");
  Rect whole{0, 0, doc->width, doc->height};
  for (const char* tile : {"o_f2", "o_f3"})
    EXPECT_LT(artSeen(drawn, ready, find(tile).stageBounds(), whole).share(), 0.3) << tile;
  for (int n = 1; n <= 13; ++n) {
    Rect t = find("o_f" + std::to_string(n)).stageBounds();
    int gold = 0;
    for (int ty = int(t.y); ty < int(t.y + t.h); ++ty)
      for (int tx = int(t.x); tx < int(t.x + t.w); ++tx) {
        std::uint32_t p = drawn.at(tx, ty);
        if (channel(p, 16) > 200 && channel(p, 8) > 140 && channel(p, 0) < 100) ++gold;
      }
    EXPECT_EQ(gold, 0) << "a gold star on o_f" << n;
  }
  find("msg_box").visible = true;
  find("msg_txt").text = glyphBytes("!I‰i");
  shoot("screen_book5_message.png");
}

TEST_F(AppScreens, Player) {
  arrive(224);
  shoot("screen_player.png");
}

}  // namespace
}  // namespace kh
