// Grading's decisions on their own, without a screen or a database: an opening is graded
// at most once and only with a test id, each new opening is graded again (a lower grade
// too), and a refusal keeps the last grade.
#include <gtest/gtest.h>

#include "lessons/grading_model.h"

namespace kh {
namespace {

using Verdict = GradingModel::Verdict;

TEST(GradingModel, EachOpeningWithATestIdIsGradedOnce) {
  const std::array<double, 8> bands{0, 10, 15, 20, 25, 30, 40, 0};
  struct Step {
    const char* what;
    const char* testId;
    std::uint64_t opening;
    int seconds;
    Verdict verdict;
    std::optional<Grade> result;  // after the step
  } steps[] = {
      {"no test id: refused, no grade", "", 1, 3, Verdict::NoTestId, std::nullopt},
      {"graded", "o_f2_i1", 2, 12, Verdict::Graded, Grade::Three},
      {"the same opening again", "o_f2_i1", 2, 3, Verdict::AlreadyGraded, Grade::Three},
      {"a new opening, a lower grade", "o_f2_i1", 3, 45, Verdict::Graded, Grade::One},
      {"no test id keeps the last grade", "", 4, 3, Verdict::NoTestId, Grade::One},
      {"another exercise", "o_f2_i2", 5, 0, Verdict::Graded, Grade::Four},
  };
  GradingModel m;
  for (const Step& s : steps) {
    EXPECT_EQ(m.evaluate(s.testId, s.opening, s.seconds, bands), s.verdict) << s.what;
    EXPECT_EQ(m.result(), s.result) << s.what;
  }
  m.reset();
  EXPECT_FALSE(m.result());
  EXPECT_EQ(m.evaluate("o_f2_i2", 5, 0, bands), Verdict::AlreadyGraded) << "start-up resets the grade alone";
}

}  // namespace
}  // namespace kh
