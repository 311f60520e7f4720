#include "lessons/grade_rules.h"

namespace kh {

Grade gradeFor(double t, const std::array<double, 8>& a) {
  if (t < a[1]) return Grade::Four;
  if (a[2] <= t && t < a[3]) return Grade::Three;
  if (a[4] <= t && t < a[5]) return Grade::Two;
  if (t >= a[6]) return Grade::One;
  // In a gap: the band the pupil reaches next by taking longer.
  if (t < a[2]) return Grade::Three;
  if (t < a[4]) return Grade::Two;
  return Grade::One;
}

int starBadgeFrame(std::optional<Grade> grade) { return grade ? gradeValue(*grade) + 1 : 1; }

}  // namespace kh
