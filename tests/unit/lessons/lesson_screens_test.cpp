// The lesson screens at work: every item's handler opens its own movie with its own test
// id and seek-bar flag and returns to the page it was tapped on; badges follow the score
// slots on every entry (an az grade moves none); a page entered many times still opens one
// movie per tap; page buttons move one position and nothing else; poems open only when
// their movie is on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "catalogue/item_table.h"
#include "catalogue/page_buttons.h"
#include "lesson_rig.h"
#include "store/sqlite_db.h"

namespace kh {
namespace {

using test::LessonRig;

std::string pageOfItem(const Item& item) { return item.screenLabel; }

TEST(LessonScreens, EveryItemOpensItsOwnMovieFromItsPageAndReturnsThere) {
  LessonRig rig;
  Platform& p = rig.platform();
  const std::vector<std::string> names = rig.app().names();
  for (const Item& item : items()) {
    SCOPED_TRACE(item.name);
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), item.tapHandlerName())) << "listed by --names";
    if (item.kind == ItemKind::Poem) continue;
    ASSERT_TRUE(p.timeline.gotoAndStop(pageOfItem(item)));
    // No score stored yet: every badge of the page shows no grade.
    for (const Item* other : itemsOnScreen(item.screenLabel))
      if (!other->badge.empty()) {
        Control* badge = p.stage.root().find(other->badge);
        ASSERT_TRUE(badge) << other->badge;
        EXPECT_EQ(badge->frame, 1) << other->badge;
      }
    Control* tile = p.stage.root().find(item.name);
    ASSERT_TRUE(tile);
    p.stage.clickOn(*tile);
    EXPECT_EQ(rig.field("screen"), "loader");
    EXPECT_EQ(rig.field("moviePath"), item.moviePath + ".kmv");
    EXPECT_EQ(rig.field("testid"), item.testId);
    EXPECT_EQ(rig.field("seekbarflag"), item.seekBar ? "true" : "false");
    EXPECT_EQ(rig.field("backmenu"), item.screenLabel);
    ASSERT_EQ(rig.run("key back\n"), 0) << rig.out.str();
    EXPECT_EQ(rig.field("screen"), item.screenLabel) << "back on the page it was tapped on";
  }
}

TEST(LessonScreens, BadgesFollowTheSlotsAndAPageEnteredOftenOpensOneMoviePerTap) {
  LessonRig rig;
  ScoreStore& store = rig.app().store();
  ASSERT_TRUE(store.writeGrade("o_f2_i1", Grade::Three));
  {
    // A stray value shows no grade; only a damaged database holds one.
    sql::Database db;
    ASSERT_TRUE(db.open(store.workingCopy(), sql::Database::Mode::ReadWrite));
    ASSERT_TRUE(db.exec("INSERT INTO TESTS (TestID, ID, Score, Date) VALUES ('o_f2_i2', 'null', '7', '')"));
  }
  ASSERT_TRUE(store.writeGrade("o_f2_az1", Grade::Four));  // az items have no badge
  store.readScore();
  // In again from the book screen, and back from the player twice.
  ASSERT_EQ(rig.run("key back\ntap o_f2\ntap o_f2_i1\nkey back\ntap o_f2_a1\ntap back\nexpect screen p5_2\n"
                    "expect frame o_f2_s1 4\nexpect frame o_f2_s2 1\n"),
            0)
      << rig.out.str();
  Control* tile = rig.platform().stage.root().find("o_f2_a1");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->handlerCount(PointerEventType::Click), 1u);
  const std::string before = rig.field("opening");
  ASSERT_EQ(rig.run("tap o_f2_a1\nexpect screen loader\nexpect field backmenu p5_2\n"), 0) << rig.out.str();
  EXPECT_EQ(std::stoi(rig.field("opening")), std::stoi(before) + 1) << "one tap, one movie";
}

TEST(LessonScreens, PageButtonsMoveOnePositionAndNothingElse) {
  LessonRig rig;
  Platform& p = rig.platform();
  ASSERT_EQ(rig.run("tap o_f2_a1\nkey back\n"), 0) << rig.out.str();  // a return screen to keep
  for (const PageButton& b : pageButtons()) {
    SCOPED_TRACE(b.control);
    ASSERT_TRUE(p.timeline.gotoAndStop(b.pageLabel()));
    const int at = p.timeline.current();
    const std::string backmenu = rig.field("backmenu"), index = rig.field("index");
    Control* button = p.stage.root().find(b.control);
    ASSERT_TRUE(button);
    p.stage.clickOn(*button);
    EXPECT_EQ(p.timeline.current(), at + b.step);
    EXPECT_EQ(rig.field("screen"), lessonPageLabel(b.screen, b.page + b.step));
    EXPECT_FALSE(p.timeline.playing());
    EXPECT_EQ(rig.field("backmenu"), backmenu);
    EXPECT_EQ(rig.field("index"), index);
  }
}

// The poems stand on the olum book screen: absent, the tap does nothing; present, the poem
// opens without the seek bar and without a test id, and back leads to the book screen.
TEST(LessonScreens, APoemOpensOnlyWhenItsMovieIsOnTheDevice) {
  LessonRig rig;
  ASSERT_EQ(rig.run("key back\nexpect screen PLANET5\ntap sh_olum2\nexpect screen PLANET5\n"), 0) << rig.out.str();
  const Item* poem = findItem("sh_olum2");
  ASSERT_TRUE(poem);
  std::filesystem::create_directories((rig.storage / poem->moviePath).parent_path());
  std::filesystem::copy_file(rig.storage / "norvik/zir04/olum/f2/o_f2_a1.kmv",
                             rig.storage / (poem->moviePath + ".kmv"));
  ASSERT_EQ(rig.run("tap sh_olum2\nexpect screen loader\nexpect field testid \"\"\nexpect field seekbarflag false\n"
                    "expect y panel_mc 650.8\nexpect field backmenu PLANET5\nkey back\nexpect screen PLANET5\n"),
            0)
      << rig.out.str();
}

}  // namespace
}  // namespace kh
