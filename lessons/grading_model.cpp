#include "lessons/grading_model.h"

#include "lessons/grade_rules.h"

namespace kh {

GradingModel::Verdict GradingModel::evaluate(std::string_view testId, std::uint64_t opening, int seconds,
                                             const std::array<double, 8>& bands) {
  // No attempt is stored twice, and none without a test id.
  if (testId.empty()) return Verdict::NoTestId;
  if (gradedOpening_ == opening) return Verdict::AlreadyGraded;
  gradedOpening_ = opening;
  result_ = gradeFor(seconds, bands);
  return Verdict::Graded;
}

}  // namespace kh
