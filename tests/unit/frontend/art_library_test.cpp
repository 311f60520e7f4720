// The art library: the art of the screens a shown screen leads to is decoded while it
// shows, so their first draw finds it ready and opens no file; a missing key or a file that
// does not decode is a logged wiring defect. Drawn from the built screen document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/renderer.h"
#include "picture_checks.h"
#include "platform/base/debug_log.h"
#include "platform/base/defects.h"
#include "platform/display/screen_document.h"
#include "support/file_call_tracer.h"
#include "support/temp_dir.h"
#include "support/wiring_defects.h"

namespace kh {
namespace {

namespace fs = std::filesystem;
const fs::path kAssets = KAHKESHAN_APPDIR "/assets";

ScreenDocument builtDocument(const fs::path& assets = kAssets) {
  std::string error;
  auto doc = ScreenDocument::load(assets / "screens.json", error);
  if (!doc) ADD_FAILURE() << error;
  return doc ? std::move(*doc) : ScreenDocument{};
}

int positionOf(const ScreenDocument& doc, const std::string& label) {
  for (const auto& [n, entry] : doc.positions)
    if (entry.label == label) return n;
  ADD_FAILURE() << "no position " << label;
  return 0;
}

// From a screen shown (and, on it, a control named after another screen), the art of the
// screen it leads to is decoded before that screen's first draw: the draw decodes nothing
// late, and shows what a renderer that decodes as it draws shows.
TEST(ArtLibrary, TheArtOfTheScreenNextIsDecodedBeforeItsFirstDraw) {
  const ScreenDocument doc = builtDocument();
  struct Case {
    std::string shown, named, next, keyOfNext;
  };
  const Case cases[] = {
      {"PLANET6", "", "p6_1", "bg_lesson6"},        // a book screen, then its first lesson page
      {"p6_1", "", "loader", "bg_player"},          // a lesson page, then the player an item opens
      {"maina", "PLANET3", "PLANET3", "bg_book3"},  // the planet on the main menu, then its book
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + " -> " + c.next);
    Stage stage(doc.width, doc.height);
    ScreenPlacer placer(stage, doc);
    const int shown = positionOf(doc, c.shown), next = positionOf(doc, c.next);
    placer.arrive(0, shown);
    if (!c.named.empty()) stage.root().addChild(doc.makeSymbol(c.named));
    OffscreenRenderer off(doc, kAssets);
    ASSERT_TRUE(off.ok());
    ArtLibrary& art = off.renderer()->art();
    off.draw(stage);
    art.waitIdle();
    EXPECT_TRUE(art.ready(c.keyOfNext));
    EXPECT_LE(art.heldBytes(), ArtLibrary::kAheadBudgetBytes);

    placer.arrive(shown, next);
    const std::uint64_t late = art.decodedLate();
    off.draw(stage);
    EXPECT_EQ(art.decodedLate(), late) << "a picture of " << c.next << " was decoded in its first draw";
    EXPECT_FALSE(art.ready(c.keyOfNext)) << "taken by the draw";

    OffscreenRenderer plain(doc, kAssets, nullptr, /*decodeAhead=*/false);
    plain.draw(stage);
    EXPECT_EQ(test::snapshot(off).px, test::snapshot(plain).px);
  }
}

// A key the document lacks and a file that is no picture: each is one BIND ERROR line and
// one wiring defect, however often it is drawn; the control's fill shows instead.
TEST(ArtLibrary, AMissingKeyOrAnUndecodableFileIsALoggedWiringDefect) {
  test::TempDir assets("kh-art");
  fs::create_directories(assets / "art");
  std::ofstream(assets / "art/broken.png") << "not a picture at all";
  ScreenDocument doc;
  doc.art["broken"] = "art/broken.png";
  struct Case {
    std::string art, inLine;
  };
  const Case cases[] = {{"nokey", "no art named 'nokey'"}, {"broken", "art 'broken' (art/broken.png)"}};
  test::allowWiringDefects(std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.art);
    Stage stage(doc.width, doc.height);
    auto control = Control::make("c", ControlKind::Button);
    control->x = 100, control->y = 100, control->width = 50, control->height = 50;
    control->art = c.art;
    control->fill = 0xff00ff00;
    stage.root().addChild(control);
    DebugLog log;
    OffscreenRenderer off(doc, assets.path(), &log);
    const std::uint64_t before = wiringDefectCount();
    off.draw(stage);
    off.draw(stage);
    EXPECT_EQ(wiringDefectCount() - before, 1u);
    ASSERT_EQ(log.count("BIND ERROR"), 1u);
    EXPECT_NE(log.lines().back().find(c.inLine), std::string::npos) << log.lines().back();
    EXPECT_EQ(off.pixel(125, 125), 0xff00ff00u);
  }
}

// The child of the next test: shows PLANET6 until the library is idle, marks the moment
// by making a file, then draws p6_1 for the first time.
[[noreturn]] void drawWhileTraced(const fs::path& assets) {
  const ScreenDocument doc = builtDocument(assets);
  Stage stage(doc.width, doc.height);
  ScreenPlacer placer(stage, doc);
  placer.arrive(0, positionOf(doc, "PLANET6"));
  OffscreenRenderer off(doc, assets);
  off.draw(stage);
  off.renderer()->art().waitIdle();
  std::ofstream(assets / "first-draw-of-p6_1").put('\n');
  placer.arrive(positionOf(doc, "PLANET6"), positionOf(doc, "p6_1"));
  off.draw(stage);
  std::_Exit(0);
}

const bool kChild = [] {
  if (const char* assets = std::getenv("KH_ART_TRACED_CHILD")) drawWhileTraced(assets);
  return false;
}();

// Seen from outside, by the file call tracer: once the library has decoded ahead, the
// first draw of the next screen opens no file of the assets on the drawing thread, and
// its background was opened before, by another thread.
TEST(ArtLibrary, TheDrawWalkOpensNoArtFile) {
  test::TempDir tmp("kh-art-trace");
  const fs::path assets = tmp / "assets";
  fs::copy(kAssets, assets, fs::copy_options::recursive);
  test::FileCallTracer tracer({{fs::read_symlink("/proc/self/exe").string()},
                               {"KH_ART_TRACED_CHILD=" + assets.string()},
                               assets,
                               tmp / "child.txt"});
  test::FileCallTracer::Outcome outcome;
  const bool ran = tracer.run([](const test::FileCall&) { return test::FileCallTracer::Verdict::go; },
                              std::chrono::seconds(60), outcome);
  if (tracer.unsupported()) GTEST_SKIP() << tracer.why();
  ASSERT_TRUE(ran) << tracer.why();
  ASSERT_EQ(outcome.exitCode, 0);
  pid_t drawing = 0, backgroundBy = 0;
  bool marked = false;
  for (const test::FileCall& call : outcome.calls) {
    if (call.path == "first-draw-of-p6_1") {
      marked = true;
      drawing = call.tid;
      continue;
    }
    if (!marked && call.path == "art/bg_lesson6.png") backgroundBy = call.tid;
    if (marked && call.tid == drawing)
      ADD_FAILURE() << "the first draw of p6_1 called " << test::fileCallOpName(call.op) << " on " << call.path;
  }
  ASSERT_TRUE(marked);
  EXPECT_NE(backgroundBy, 0) << "bg_lesson6 was not decoded ahead";
  EXPECT_NE(backgroundBy, drawing) << "bg_lesson6 was decoded on the drawing thread";
  (void)kChild;
}

}  // namespace
}  // namespace kh
