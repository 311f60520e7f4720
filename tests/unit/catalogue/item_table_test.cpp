// The item table: counts by kind, telling rows, pages of the riazi lessons, badges and
// test ids.
#include <gtest/gtest.h>

#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/item_table.h"

namespace kh {
namespace {

TEST(ItemTable, CountsByKindAndEveryNameOnce) {
  int animations = 0, exercises = 0, az = 0, poems = 0;
  std::set<std::string> names, movies, screens;
  for (const Item& i : items()) {
    animations += i.kind == ItemKind::Animation;
    exercises += i.kind == ItemKind::Exercise;
    az += i.kind == ItemKind::Az;
    poems += i.kind == ItemKind::Poem;
    names.insert(i.name);
    movies.insert(i.moviePath);
    if (i.kind != ItemKind::Poem) screens.insert(*i.lesson->screenLabel());
  }
  EXPECT_EQ(animations, 177);
  EXPECT_EQ(exercises, 278);
  EXPECT_EQ(az, 9);
  EXPECT_EQ(poems, 3);
  EXPECT_EQ(names.size(), items().size()) << "no two items share a name";
  EXPECT_EQ(movies.size(), items().size()) << "no two items share a movie";
  EXPECT_EQ(screens.size(), 111u);
}

TEST(ItemTable, TellingRows) {
  struct Row {
    const char* name;
    const char* path;
    const char* testId;
    bool seekBar;
    const char* screen;
  } rows[] = {
      {"d_f1_a1", "norvik/zir04/dikte/f1/d_f1_a1", "", false, "p4_1"},
      {"d_f1_i1", "norvik/zir04/dikte/f1/d_f1_i1", "d_f1_i1", false, "p4_1"},
      {"o_f2_az1", "norvik/zir04/olum/f2/o_f2_az1", "o_f2_az1", false, "p5_2"},
      {"q_f1_a2", "norvik/zir04/qoran/f1/q_f1_a2", "", true, "p1_1"},
      {"q_f2_a2", "norvik/zir04/qoran/f2/q_f2_a2", "", false, "p1_2"},
      {"q_f2_a3", "norvik/zir04/qoran/f2/q_f2_a3", "", true, "p1_2"},
      {"q_f4_a1", "norvik/zir04/qoran/f4/q_f4_a1", "", false, "p1_4"},
      {"namaz_s_a1", "norvik/zir04/qoran/namaz/namaz_s_a1", "", true, "p1_17"},
      {"vozu_a1", "norvik/zir04/qoran/vozu/vozu_a1", "", true, "p1_16"},
      {"ej_f19_a1", "norvik/zir04/ejtemai/f19/ej_f19_a1", "", true, "p7_19"},
      {"r_f1_i13", "norvik/zir04/Riazi/f1/r_f1_i13", "r_f1_i13", false, "p6_1_2"},
      {"lf_f3_a1", "norvik/zir04/littlefox/lf_f3_a1", "", false, "p8_3"},
      {"sh_f10_a1", "norvik/zir04/sher/sh_f10_a1", "", true, "p3_10"},
      {"sh_olum2", "norvik/zir04/olum/sher/sh_olum2", "", false, "PLANET5"},
  };
  for (const Row& r : rows) {
    const Item* i = findItem(r.name);
    ASSERT_TRUE(i) << r.name;
    EXPECT_EQ(i->moviePath, r.path) << r.name;
    EXPECT_EQ(i->testId, r.testId) << r.name;
    EXPECT_EQ(i->seekBar, r.seekBar) << r.name;
    EXPECT_EQ(i->screenLabel, r.screen) << r.name;
  }
  EXPECT_EQ(findItem("o_f2_i1")->badge, "o_f2_s1");
  EXPECT_EQ(findItem("o_f2_az1")->badge, "") << "az items have no badge";
  EXPECT_FALSE(findItem("q_f1_a3")) << "p1_1 has a1 and a2 only";
  EXPECT_FALSE(findItem("o_f14_a1"));
}

TEST(ItemTable, RiaziPagesAndBadgesOnTheExercisesPage) {
  struct Page {
    const char* label;
    std::size_t count;
  } pages[] = {{"p6_1", 15}, {"p6_1_2", 14}, {"p6_5", 12}, {"p6_5_2", 10}, {"p6_5_3", 10}, {"p6_7", 11}};
  for (const Page& p : pages) EXPECT_EQ(itemsOnScreen(p.label).size(), p.count) << p.label;
  EXPECT_EQ(findItem("r_f5_i19")->page, 3);
  EXPECT_EQ(findItem("r_f5_i18")->page, 2);
  EXPECT_EQ(findItem("r_f5_a4")->page, 1);
  EXPECT_TRUE(isTestId("r_f5_i28"));
  EXPECT_FALSE(isTestId("r_f5_i29"));
  EXPECT_FALSE(isTestId("r_f5_a1")) << "animations are not graded";
}

}  // namespace
}  // namespace kh
