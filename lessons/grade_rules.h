// The grading rules: the grade a time earns against an exercise's time bands, and the star
// badge position a grade is shown at.
#pragma once
#include <array>
#include <optional>

#include "store/grade.h"

namespace kh {

// The grade of t seconds for the bands a2 .. a7 (bands[1] .. bands[6]; the first and the
// last number are not used): below a2 four stars, from a3 up to a4 three, from a5 up to a6
// two, from a7 on one, tested in that order so the better grade wins where bands overlap.
// A time in a gap between two bands gets the grade of the slower one (the next band whose
// lower bound lies above it), so every time has a grade of its own.
Grade gradeFor(double t, const std::array<double, 8>& bands);

// The star badge position of a grade: four stars -> 5, three -> 4, two -> 3, one -> 2, no
// grade (no score, or a stored text that names none) -> 1.
// contract name: starframe
int starBadgeFrame(std::optional<Grade> grade);

}  // namespace kh
