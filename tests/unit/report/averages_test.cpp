// The 86 lesson averages by the average rule (the whole part of the mean, an exercise not
// done counting 0), on the averages alone; and the report card's opening: it re-reads the
// scores, computes the averages, and enters the card only once the start-up packages are
// in place.
#include <algorithm>

#include "catalogue/report_table.h"
#include "report_fixture.h"
#include "report_model_fixture.h"

namespace kh::test {
namespace {

using Attempts = std::vector<std::pair<std::string, std::string>>;

// Gives exercises 1 to done the same score and leaves the rest of the lesson's 28 without an
// attempt. 27 fours sum to 108, and 108 / 28 = 3.86 keeps 3; only 28 fours, 112 / 28, reach 4.
Attempts riaziLesson5(int done, const std::string& score) {
  Attempts a;
  for (int i = 1; i <= done; ++i) a.emplace_back("r_f5_i" + std::to_string(i), score);
  return a;
}

TEST_F(ReportModelTest, AveragesFollowTheAverageRule) {
  struct Case {
    const char* name;
    Attempts attempts;
    const char* average;  // the average that the attempts feed
    // Compared as text. A 4 beside an exercise not done gives 4 / 2 = 2, a 1 beside one gives 0.5
    // and so 0. In the latest-attempt case 4 and 1 give 5 / 2 and so 2, where the first attempts
    // would have given 4.
    const char* expected;
  } cases[] = {
      {"nothing done", {}, "k_q_f3", "0"},
      {"4 and 3", {{"q_f3_i1", "4"}, {"q_f3_i2", "3"}}, "k_q_f3", "3"},
      {"4 and not done", {{"d_f1_i2", "4"}}, "k_d_f1", "2"},
      {"1 and not done", {{"d_f1_i1", "1"}}, "k_d_f1", "0"},
      {"three exercises of farsi 1", {{"ns_f1_i1", "4"}, {"ns_f1_i2", "4"}, {"ns_f1_i3", "4"}}, "k_ns_f1", "4"},
      {"riazi 5: 27 of 28 at 4", riaziLesson5(27, "4"), "k_r_f5", "3"},
      {"riazi 5: all 28 at 4", riaziLesson5(28, "4"), "k_r_f5", "4"},
      {"the latest attempt counts", {{"d_f2_i1", "4"}, {"d_f2_i2", "4"}, {"d_f2_i2", "1"}}, "k_d_f2", "2"},
      {"an az grade counts nowhere", {{"o_f4_az1", "4"}}, "k_o_f4", "0"},
      {"an exercise past the lesson's count counts nowhere", {{"o_f4_i2", "4"}}, "k_o_f4", "0"},
      {"a stored value that is no score counts 0", {{"q_f3_i1", "5"}, {"q_f3_i2", "4x"}}, "k_q_f3", "0"},
      {"a grade's digit padded counts 0", {{"q_f3_i1", "04"}, {"q_f3_i2", " 4"}}, "k_q_f3", "0"},
      {"an empty stored value counts 0", {{"q_f3_i1", ""}, {"q_f3_i2", "4"}}, "k_q_f3", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs models of its own: the check for an unset average just below holds only
    // before the first compute().
    makeModels();
    EXPECT_EQ(field(c.average), "") << "unset until first computed";
    grade(c.attempts);
    compute();
    EXPECT_EQ(field(c.average), c.expected);
    // Every other average stays 0: nothing of these attempts leaks into another lesson.
    for (const ReportLesson& l : uploadOrder()) {
      // Expecting the text 0 and not an empty one also proves that compute() fills the lessons
      // without attempts. The ASSERT ends the whole test at the first leak, later cases included.
      if (l.averageName() != c.average) {
        ASSERT_EQ(field(l.averageName()), "0") << l.averageName();
      }
    }
  }
}

TEST_F(ReportModelTest, EveryAverageLogsItsLengthAndEachRunningSum) {
  makeModels();
  grade({{"q_f1_i1", "4"}, {"q_f1_i2", "3"}});
  compute();
  int exercises = 0;
  for (const ReportLesson& l : uploadOrder()) exercises += l.exercises;
  EXPECT_EQ(uploadOrder().size(), 86u);
  EXPECT_EQ(logCount("length="), 86);
  EXPECT_EQ(logCount("sum="), exercises) << "one line per argument";
  EXPECT_EQ(logCount("length=28"), 1) << "riazi lesson 5";
  // The 7 is logged once because the 3 is the lesson's last term; another exercise after it, not
  // done, would add 0 and log the same sum again.
  EXPECT_EQ(logCount("sum=7"), 1) << "4 then 3 on qoran lesson 1";
}

TEST_F(ReportTest, OpensOnlyOnceTheStartupPackagesAreReady) {
  makeApp();
  contentReady = false;
  openCard();
  EXPECT_TRUE(shell->jumps.empty());
  EXPECT_EQ(shell->menuLeft, 0) << "the main menu stays as it is";
  EXPECT_EQ(field("k_ej_f1"), "0") << "the averages are computed all the same";
  contentReady = true;
  openCard();
  EXPECT_EQ(shell->menuLeft, 1);
  EXPECT_EQ(shell->jumps, std::vector<std::string>{"karnameh"});
  EXPECT_EQ(platform->timeline.currentLabel(), "karnameh");
}

TEST_F(ReportTest, AveragesStayAsComputedAcrossThePagesUntilTheNextOpening) {
  makeApp();
  grade({{"ej_f3_i1", "3"}});
  openCard();
  grade({{"ej_f3_i1", "1"}});
  // These moves go to the timeline without the card's open(), so the newer grade 1 is stored but
  // not yet averaged. The lesson has one exercise, so its average is simply that grade.
  for (const char* label : {"k_ejtemai", "karnameh", "k_dikte", "karnameh"}) enter(label);
  EXPECT_EQ(field("k_ej_f3"), "3");
  openCard();
  EXPECT_EQ(field("k_ej_f3"), "1") << "the opening re-reads the scores";
}

}  // namespace
}  // namespace kh::test
