// The book screens: every row from its presence path on each entry, the id lists, the
// sixteen row switches (only the owner acts; ids that name no lesson change nothing) and
// the tile taps through the guarded jump.
#include <map>

#include "catalogue/catalogue.h"
#include "content_fixture.h"

namespace kh::test {
namespace {

using BookScreensTest = ContentTest;

// Visibility of every row control of a screen, to see that nothing changed.
std::map<std::string, bool> rowState(const Control& root) {
  std::map<std::string, bool> out;
  for (const Lesson& l : lessons())
    for (const std::string& n : {l.downloadButtonName(), l.progressControlName()})
      if (Control* c = root.find(n)) out[n] = c->visible;
  return out;
}

TEST_F(BookScreensTest, FirstUseShowsEveryDownloadButtonAndTilesDoNothing) {
  makeApp();
  for (const Book& b : books()) {
    SCOPED_TRACE(b.screenLabel());
    enter(b.screenLabel());
    for (const Lesson* l : lessonsOfBook(b)) {
      EXPECT_TRUE(shown(l->downloadButtonName())) << l->id;
      EXPECT_FALSE(shown(l->progressControlName())) << l->id;
      EXPECT_TRUE(shown(l->tileName())) << l->id;
    }
    EXPECT_FALSE(shown("msg_box"));
    EXPECT_EQ(logCount("fi: NO"), static_cast<int>(lessonsOfBook(b).size()));
    platform->log = DebugLog();
    const Lesson* first = lessonsOfBook(b).front();
    tap(first->tileName());
    EXPECT_EQ(platform->timeline.currentLabel(), b.screenLabel()) << "a missing lesson does not open";
  }
}

TEST_F(BookScreensTest, IdListsAreSetOnEntry) {
  makeApp();
  EXPECT_EQ(content->field("qu_id"), std::optional<std::string>(""));
  enter("PLANET1");
  EXPECT_EQ(content->field("qu_id"),
            std::optional<std::string>("461,462,463,464,465,466,467,468,469,4610,4611,4612,4613,4614,4615"));
  enter("PLANET5");
  EXPECT_EQ(content->field("o_id"),
            std::optional<std::string>("411,412,413,414,415,416,417,418,419,4110,4111,4112,4113"));
  enter("PLANET2");
  EXPECT_EQ(content->field("fa_id"),
            std::optional<std::string>("431,432,433,434,435,436,437,4310,4311,4312,4313,4314,4315,4316,4317"));
  EXPECT_EQ(content->field("gh_id"), std::optional<std::string>(""));
  EXPECT_EQ(content->field("ej_id"), std::nullopt) << "ej is a tile prefix, not a book code";
}

TEST_F(BookScreensTest, PresencePathsDecideTheRows) {
  makeApp();
  // A lesson folder counts whatever it holds; a single movie only as the movie file;
  // the same folder name in lower case is another folder.
  std::filesystem::create_directories(contentRoot("olum/f2"));
  writeBytes(contentRoot("olum/sher/sh_olum2.kmv"), "movie");
  std::filesystem::create_directories(contentRoot("olum/sher/sh_olum1"));  // a folder, not the movie
  std::filesystem::create_directories(contentRoot("riazi/f1"));
  std::filesystem::create_directories(contentRoot("qoran/namaz"));
  enter("PLANET5");
  EXPECT_FALSE(shown("dl_412"));
  EXPECT_TRUE(shown("dl_411"));
  EXPECT_FALSE(shown("dl_4116"));
  EXPECT_TRUE(shown("dl_4115")) << "sh_olum1 is a folder, not the movie file";
  EXPECT_EQ(logCount("fi: YES f2"), 1);
  EXPECT_EQ(logCount("fi: YES sh_olum2.kmv"), 1);
  enter("PLANET6");
  EXPECT_TRUE(shown("dl_441")) << "Riazi starts with a capital letter";
  enter("PLANET1");
  EXPECT_FALSE(shown("dl_4617"));
  EXPECT_TRUE(shown("dl_4616"));
  tap("namaz");
  EXPECT_EQ(platform->timeline.currentLabel(), "p1_17");
  enter("PLANET5");
  tap("o_f2");
  EXPECT_EQ(platform->timeline.currentLabel(), "p5_2") << "an empty lesson folder still opens its screen";
}

TEST_F(BookScreensTest, FarsiAndDikteHaveNoRowsForTheGaps) {
  makeApp();
  enter("PLANET2");
  for (const char* n : {"dl_438", "dl_439", "prog_438", "ns_f8", "ns_f9"}) EXPECT_EQ(control(n), nullptr) << n;
  enter("PLANET4");
  for (const char* n : {"dl_458", "dl_459", "d_f8"}) EXPECT_EQ(control(n), nullptr) << n;
  enter("PLANET5");
  EXPECT_EQ(control("dl_4114"), nullptr);
  EXPECT_NE(control("dl_4110"), nullptr);
}

TEST_F(BookScreensTest, SwitchesActOnlyOnTheirOwnBooksIds) {
  makeApp();
  enter("PLANET5");
  LessonStates& rows = content->rows();
  const Book& olum = *findBookByCode("o");
  const auto before = rowState(platform->stage.root());
  // Ids that name no lesson, and ids of other books, change nothing on any switch.
  for (int id : {438, 439, 458, 459, 4114, 0, 4118, 461}) {
    for (const Book& b : books()) {
      if (b.code == "qu" && id == 461) continue;
      EXPECT_FALSE(rows.dlSwitch(b, id, false)) << b.code << " " << id;
      EXPECT_FALSE(rows.progSwitch(b, id, true)) << b.code << " " << id;
    }
    rows.dlSwitchAll(id, false);
    rows.progSwitchAll(id, true);
  }
  EXPECT_EQ(rowState(platform->stage.root()), before);
  // The owner acts, also on its poem rows.
  EXPECT_FALSE(rows.dlSwitch(*findBookByCode("mo"), 4115, false));
  EXPECT_TRUE(rows.dlSwitch(olum, 4115, false));
  EXPECT_FALSE(shown("dl_4115"));
  auto progress = std::make_shared<TransferProgress>();
  progress->bytesLoaded = 25;
  progress->bytesTotal = 100;
  rows.progSwitchAll(4110, true, progress);
  EXPECT_TRUE(shown("prog_4110"));
  EXPECT_DOUBLE_EQ(control("prog_4110")->child("prog")->progressValue(), 0.25);
  rows.progSwitchAll(4110, false);
  EXPECT_FALSE(shown("prog_4110"));
  EXPECT_DOUBLE_EQ(control("prog_4110")->child("prog")->progressValue(), 0.0) << "leaving the download out unbinds";
  // Rows of a screen that is not shown are skipped; the owner still answers.
  enter("PLANET1");
  EXPECT_TRUE(rows.dlSwitch(olum, 411, false));
}

TEST_F(BookScreensTest, FileSwitchAndCheckFileByName) {
  makeApp();
  enter("PLANET3");
  BookScreens& screens = content->books();
  const Book& sher = *findBookByCode("sh");
  writeBytes(contentRoot("sher/sh_f10_a1.kmv"), "movie");
  screens.fileSwitch(sher, 4710);
  EXPECT_FALSE(shown("dl_4710"));
  EXPECT_EQ(logCount("fi: YES sh_f10_a1.kmv"), 1);
  screens.fileSwitch(*findBookByCode("gh"), 4710);  // not littlefox's: nothing
  EXPECT_EQ(logCount("fi: "), 12 + 1);
  screens.checkFile(sher, "norvik/zir04/sher/none.kmv", 4710);
  EXPECT_TRUE(shown("dl_4710"));
  EXPECT_EQ(logCount("fi: NO"), 12 + 1);
  ASSERT_TRUE(platform->handlers.has("sh_load"));
  std::filesystem::remove(contentRoot("sher/sh_f10_a1.kmv"));
  std::filesystem::create_directories(contentRoot("sher"));
  writeBytes(contentRoot("sher/sh_f1_a1.kmv"), "movie");
  platform->handlers.call("sh_load");
  EXPECT_FALSE(shown("dl_471"));
  EXPECT_TRUE(shown("dl_4710"));
}

TEST_F(BookScreensTest, ReentryRebuildsRowsAndBindsOnce) {
  makeApp();
  enter("PLANET8");
  enter("PLANET8");
  Control* dl = control("dl_481");
  ASSERT_NE(dl, nullptr);
  EXPECT_EQ(dl->handlerCount(PointerEventType::Click), 1u);
  EXPECT_EQ(control("lf_f1")->handlerCount(PointerEventType::Click), 1u);
  // Poem tiles are the lesson items' to bind.
  enter("PLANET5");
  EXPECT_EQ(control("sh_olum1")->handlerCount(PointerEventType::Click), 0u);
}

}  // namespace
}  // namespace kh::test
