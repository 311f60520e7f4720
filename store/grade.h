// The grade of an exercise: one to four stars. It is stored, logged and shown as its digit
// ("1" .. "4"); text is read into a Grade only where it comes in (a database row, a field)
// and written out only where it leaves.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kh {

enum class Grade { One = 1, Two = 2, Three = 3, Four = 4 };

// The grade a text names: exactly "1", "2", "3" or "4"; anything else (an empty text, "04",
// a text a damaged database holds) names none.
std::optional<Grade> gradeFromText(std::string_view text);
// "1" .. "4".
std::string gradeText(Grade grade);
// 1 .. 4.
constexpr int gradeValue(Grade grade) { return static_cast<int>(grade); }

}  // namespace kh
