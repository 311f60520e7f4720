/*
 * Converts between a grade and its single digit, relying on the enumerators having the values 1 to
 * 4.
 */
#include "store/grade.h"

namespace kh {

std::optional<Grade> gradeFromText(std::string_view text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '4') return std::nullopt;
  return static_cast<Grade>(text[0] - '0');
}

std::string gradeText(Grade grade) { return std::string(1, static_cast<char>('0' + gradeValue(grade))); }

}  // namespace kh
