// Drawing the display tree offscreen: what the tree says is where the pixels are, hidden
// controls leave no trace, and the app's screens drawn from the built screen document
// (kept as PNGs in the test output folder to look at).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "frontend/renderer.h"
#include "platform/cp1252.h"
#include "platform/image.h"
#include "platform/network.h"
#include "platform/screen_document.h"

namespace kh {
namespace {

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
  EXPECT_EQ(rgb(off.pixel(800, 450)), 0x2040ffu) << "a run-time picture";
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
    holder->x = -currentX;
    stage->root().insertChild(holder, 1);
    return holder;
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
  holder->x = -doc->width / 2;
  shoot("screen_menu_moving.png");
  find("content").visible = true;
  find("content_txt").text = glyphBytes("... IÀ pIÃº yÃQ j¼±ºHj ÏIe nj");
  auto progress = std::make_shared<TransferProgress>();
  progress->bytesLoaded = 40;
  progress->bytesTotal = 100;
  find("content_prog").progressSource = progress;
  holder->x = 0;
  shoot("screen_menu_content.png");
}

TEST_F(AppScreens, BookScreenWithALessonDownloading) {
  arrive(86);
  ASSERT_EQ(stage->root().children().front()->name(), "bg_book");
  for (const auto& c : stage->root().children())
    if (c->name().rfind("dl_", 0) == 0) c->visible = true;
  find("dl_412").visible = false;
  find("prog_412").visible = true;
  auto progress = std::make_shared<TransferProgress>();
  progress->bytesLoaded = 1;
  progress->bytesTotal = 2;
  find("prog_412").child("prog")->progressSource = progress;
  shoot("screen_book5.png");
  Rect bar = find("prog_412").stageBounds();
  std::uint32_t loaded = off->pixel(int(bar.x + bar.w * 0.25), int(bar.y + bar.h / 2));
  std::uint32_t missing = off->pixel(int(bar.x + bar.w * 0.75), int(bar.y + bar.h / 2));
  EXPECT_GT(channel(loaded, 8), channel(loaded, 16) + 40) << "the loaded part is green";
  EXPECT_NE(rgb(loaded), rgb(missing));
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
