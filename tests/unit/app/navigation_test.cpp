// Moving between screens: the back rule over every kind of label, the OS back key, the
// guarded jump into a lesson and home.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/app_shell.h"
#include "catalogue/catalogue.h"
#include "offline_platform.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

// The app is built on *platform, so it is declared after it and destroyed before it; the storage
// folder outlives both. system points into the platform and is valid only until the next SetUp.
struct ShellTest : ::testing::Test {
  test::TempDir storage{"kh-nav"};
  std::unique_ptr<Platform> platform;
  std::unique_ptr<AppShell> app;
  HeadlessSystem* system = nullptr;

  void SetUp() override {
    // Table tests call SetUp again for each row to get a fresh app. The old app has to go before
    // the platform it was built on.
    app.reset();
    platform.reset();
    platform = test::offlinePlatform(storage.path());
    ASSERT_TRUE(platform);
    // The cast is unchecked, so it relies on the offline platform supplying a HeadlessSystem.
    system = static_cast<HeadlessSystem*>(platform->system.get());
    app = std::make_unique<AppShell>(*platform);
  }

  // A failed assertion returns from go alone; the calling test carries on from whatever screen it
  // was on.
  void go(const std::string& label) { ASSERT_TRUE(platform->timeline.gotoAndStop(label)) << label; }
};

// As the rows have it, PL leads to maina with the carousel on that planet (PLANET6 gives index 5),
// ka leads to maina with the carousel left alone, p1 to p8 lead to their planet, k_ leads to
// karnameh and ma exits. Labels such as p9_1, P1 and the empty one change nothing.
TEST_F(ShellTest, BackRuleDecidesByTheFirstTwoCharactersOfTheLabel) {
  struct Row {
    const char* at;        // where the app stands
    const char* label;     // the label handed to the rule
    const char* expected;  // resulting screen ("" = exited, "=" = unchanged)
    int index;             // expected carousel position (-1: unchanged from 3)
  } rows[] = {
      {"PLANET1", "PLANET1", "maina", 0},
      {"PLANET2", "PLANET2", "maina", 1},
      {"PLANET3", "PLANET3", "maina", 2},
      {"PLANET4", "PLANET4", "maina", 3},
      {"PLANET5", "PLANET5", "maina", 4},
      {"PLANET6", "PLANET6", "maina", 5},
      {"PLANET7", "PLANET7", "maina", 6},
      {"PLANET8", "PLANET8", "maina", 7},
      {"karnameh", "karnameh", "maina", -1},
      {"p1_1", "p1_1", "PLANET1", -1},
      {"p1_16", "p1_16", "PLANET1", -1},
      {"p1_17", "p1_17", "PLANET1", -1},
      {"p2_10", "p2_10", "PLANET2", -1},
      {"p3_12", "p3_12", "PLANET3", -1},
      {"p4_17", "p4_17", "PLANET4", -1},
      {"p5_2", "p5_2", "PLANET5", -1},
      {"p6_5", "p6_5", "PLANET6", -1},
      {"p6_5_2", "p6_5_2", "PLANET6", -1},
      {"p6_5_3", "p6_5_3", "PLANET6", -1},
      {"p7_22", "p7_22", "PLANET7", -1},
      {"p8_10", "p8_10", "PLANET8", -1},
      {"k_qoran", "k_qoran", "karnameh", -1},
      {"k_riazi", "k_riazi", "karnameh", -1},
      {"k_ejtemai", "k_ejtemai", "karnameh", -1},
      {"PLANET3", "unknown", "=", -1},
      {"PLANET3", "", "=", -1},
      {"PLANET3", "p9_1", "=", -1},
      {"PLANET3", "P1", "=", -1},
      {"maina", "maina", "", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("label '") + r.label + "'");
    SetUp();
    go(r.at);
    // A known starting index, so that rows with -1 can tell that the rule left the carousel alone.
    app->mainMenu().setIndex(3);
    // Kept as a position and not as a label, for the rows in which the timeline must not move at
    // all.
    int before = platform->timeline.current();
    app->applyBackRule(r.label);
    // SetUp gave this row a new system, so the list holds no calls from earlier rows.
    EXPECT_EQ(system->calls().front(), "reclaim-memory") << "memory is reclaimed before any move";
    if (std::string(r.expected).empty()) {
      EXPECT_TRUE(system->exited());
      // The row that exits expects no screen and no carousel index, so the remaining checks do not
      // apply to it.
      continue;
    }
    EXPECT_FALSE(system->exited());
    if (std::string(r.expected) == "=") EXPECT_EQ(platform->timeline.current(), before);
    else EXPECT_EQ(app->currentLabel(), r.expected);
    EXPECT_EQ(app->mainMenu().index(), r.index < 0 ? 3 : r.index);
  }
}

TEST_F(ShellTest, BackFromThePlayerReturnsToTheScreenItWasOpenedFrom) {
  for (const char* from : {"p5_2", "PLANET5", "p6_5_2"}) {
    SetUp();
    go(from);
    Player& player = app->player();
    // goBack must use this stored label and not the rule for lesson labels: for p5_2 that rule
    // would lead to PLANET5, but the player has to return to p5_2 itself.
    player.setBackmenu(from);
    go("loader");
    // Builds by hand the state of a running exercise, a started clock and a movie holder on the
    // stage, so that goBack has something to stop and take down.
    player.clock().create();
    player.createMovieLoader();
    player.clock().start();
    platform->stage.putOnTop(player.adapter().movieHolder());
    app->goBack();
    EXPECT_EQ(app->currentLabel(), from);
    EXPECT_FALSE(player.clock().running()) << "the exercise clock stops";
    EXPECT_FALSE(platform->stage.onDisplay(player.adapter().movieHolder().get()));
    EXPECT_FALSE(platform->stage.root().child("panel_mc"));
  }
}

TEST_F(ShellTest, OsBackKeyFollowsTheRuleOnceHookedAndOtherKeysDoNothing) {
  go("PLANET6");
  // key() returns true when a listener cancelled the default action, so false here means that the
  // key was left to the system.
  EXPECT_FALSE(platform->stage.key("back")) << "before start-up hooks it, the default applies";
  // SetUp builds the shell without running start-up, so the test hooks the key handler itself.
  platform->stage.keyListeners.add("onKey", [this](KeyEvent& e) { app->handleKey(e); });
  EXPECT_FALSE(platform->stage.key("a"));
  EXPECT_FALSE(platform->stage.key("escape"));
  EXPECT_EQ(app->currentLabel(), "PLANET6");
  EXPECT_TRUE(platform->stage.key("back")) << "the default action is cancelled";
  EXPECT_EQ(app->currentLabel(), "maina");
  EXPECT_EQ(app->mainMenu().index(), 5);
  // Positions 1 to 83 carry no label, so the rule is handed an empty one here and moves nowhere.
  platform->timeline.gotoAndStop(40);  // an intro position: no label
  EXPECT_TRUE(platform->stage.key("back")) << "cancelled even when the rule does nothing";
  EXPECT_EQ(platform->timeline.current(), 40);
}

TEST_F(ShellTest, GuardedJumpEntersALessonOnlyWhenItsRowIsPresent) {
  // The row's states as its switches leave them: Missing, Probing, Downloading, Present.
  struct Case {
    const char* row;
    // Puts the lesson's row into the state under test. In the probing case the comma runs judge
    // first, so the probe begins on a row already judged missing.
    std::function<void(LessonStates&, const Lesson&)> make;
    bool enters;
  } cases[] = {
      {"missing", [](LessonStates& s, const Lesson& l) { s.judge(l, false); }, false},
      {"probing", [](LessonStates& s, const Lesson& l) { s.judge(l, false), s.probing(l); }, false},
      {"downloading", [](LessonStates& s, const Lesson& l) { s.downloading(l, std::make_shared<TransferProgress>()); },
       false},
      {"present", [](LessonStates& s, const Lesson& l) { s.judge(l, true); }, true},
  };
  for (const Case& c : cases) {
    // The cases share one app. Going back to PLANET5 each time keeps a screen reached in one case
    // from passing for the result of the next.
    go("PLANET5");
    // The lookup result is dereferenced unchecked, so lesson 412 has to exist in the catalogue.
    c.make(app->content().rows(), *findLesson(412));
    app->checkStatus(412, "p5_2");
    EXPECT_EQ(app->currentLabel(), c.enters ? "p5_2" : "PLANET5") << c.row;
  }
}

TEST_F(ShellTest, HomeGoesToTheMainMenuAndTearsThePlayerDown) {
  go("PLANET3");
  app->home_Clicked();
  EXPECT_EQ(app->currentLabel(), "maina");
  EXPECT_TRUE(platform->log.contains("home clicked"));
  // The first click had no player content to remove. This round puts the movie and reward holders
  // on the stage, so the checks below show that home_Clicked takes both away.
  go("loader");
  Player& player = app->player();
  player.createMovieLoader();
  player.createRewardLoader();
  platform->stage.putOnTop(player.adapter().movieHolder());
  platform->stage.putOnTop(player.adapter().rewardHolder());
  app->home_Clicked();
  EXPECT_EQ(app->currentLabel(), "maina");
  EXPECT_FALSE(platform->stage.onDisplay(player.adapter().movieHolder().get()));
  EXPECT_FALSE(platform->stage.onDisplay(player.adapter().rewardHolder().get()));
}

TEST_F(ShellTest, EveryScreenOfTheMapHasItsLabelAndBackControl) {
  Timeline& t = platform->timeline;
  // The last label in the map, k_ejtemai, sits at this very position.
  EXPECT_EQ(t.totalPositions(), 231);
  struct Pos {
    const char* label;
    // Positions cannot be worked out from label numbers: p1_1 to p1_17 span 17 positions, 179 to
    // 195, but p2_1 to p2_17 span only 15, 129 to 143. Inserting or dropping one position shifts
    // the labels after it and shows up here.
    int position;
  } map[] = {{"maina", 84},     {"PLANET5", 86},   {"p5_1", 87},     {"p5_13", 99},    {"PLANET7", 101},
             {"p7_1", 102},     {"p7_22", 123},    {"PLANET2", 128}, {"p2_1", 129},    {"p2_17", 143},
             {"PLANET6", 145},  {"p6_1", 146},     {"PLANET4", 161}, {"p4_1", 162},    {"p4_17", 176},
             {"PLANET1", 178},  {"p1_1", 179},     {"p1_17", 195},   {"PLANET3", 197}, {"p3_1", 198},
             {"p3_12", 209},    {"PLANET8", 211},  {"p8_1", 212},    {"p8_10", 221},   {"loader", 224},
             {"karnameh", 225}, {"k_qoran", 226},  {"k_olum", 227},  {"k_farsi", 228}, {"k_dikte", 229},
             {"k_riazi", 230},  {"k_ejtemai", 231}};
  for (const Pos& p : map) EXPECT_EQ(t.positionOf(p.label), p.position) << p.label;
  for (int n = 1; n <= 83; ++n) EXPECT_EQ(t.labelAt(n), "") << n;
  // Every book and lesson screen (and page), the player and the report card carry a back
  // control bound to the back rule on entry.
  for (int n = 86; n <= 225; ++n) {
    // The range runs across several books, and numbers for which the document holds no position
    // are skipped.
    if (!platform->document.position(n)) continue;
    ASSERT_TRUE(t.gotoAndStop(n));
    std::string label = t.currentLabel();
    Control* back = platform->stage.root().child("back");
    ASSERT_TRUE(back) << label;
    EXPECT_TRUE(back->hasHandler(PointerEventType::Click, "back_Clicked")) << label;
  }
  go("loader");
  // The dotted path looks inside panel_mc, so this is a different control from the back at the
  // root that the loop checks.
  Control* panelBack = platform->stage.root().child("panel_mc.back");
  ASSERT_TRUE(panelBack);
  EXPECT_TRUE(panelBack->hasHandler(PointerEventType::Click, "back_Clicked")) << "the player panel's own back";
  for (const char* page : {"k_qoran", "k_riazi"}) {
    go(page);
    Control* none = platform->stage.root().child("back");
    // A page passes with no back control at all, or with one that has no handler.
    EXPECT_TRUE(!none || !none->hasAnyHandler()) << page << " binds no back control";
  }
}

}  // namespace
}  // namespace kh
