// Grades come in as text (a database row) and go out as text: only the four digits are a
// grade, and each goes out as it came in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/grade.h"
#include "store/score_slot.h"

namespace kh {
namespace {

TEST(Grades, OnlyTheFourDigitsAreGrades) {
  const std::vector<std::pair<std::string, std::optional<Grade>>> cases = {
      {"1", Grade::One},
      {"2", Grade::Two},
      {"3", Grade::Three},
      {"4", Grade::Four},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"5", std::nullopt},
      {"04", std::nullopt},
      {"4 ", std::nullopt},
      {"1' OR '1'='1", std::nullopt},
      {std::string("3\0", 2), std::nullopt},
  };
  for (const auto& [text, grade] : cases) EXPECT_EQ(gradeFromText(text), grade) << '"' << text << '"';
}

TEST(Grades, EachGradeGoesOutAsItCameIn) {
  for (const char* text : {"1", "2", "3", "4"}) {
    const std::optional<Grade> grade = gradeFromText(text);
    ASSERT_TRUE(grade) << text;
    EXPECT_EQ(gradeText(*grade), text);
    EXPECT_EQ(gradeValue(*grade), text[0] - '0');
  }
}

TEST(Grades, AScoreSlotIsTheTestIdFollowedByV) {
  EXPECT_EQ(scoreSlotName("d_f1_i1"), "d_f1_i1v");
  EXPECT_EQ(scoreSlotName("o_f12_i3"), "o_f12_i3v");
}

}  // namespace
}  // namespace kh
