// Grading's state, apart from the screen and the database: which opening was graded last
// and the grade it got. An opening is graded at most once, and only when its movie has a
// test id; the grade follows from the whole seconds on the exercise clock.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/grade.h"

namespace kh {

class GradingModel {
 public:
  enum class Verdict { Graded, NoTestId, AlreadyGraded };

  // The movie of this opening calls evaluate after seconds on the clock: graded (the
  // grade kept as the result) or refused, and why.
  Verdict evaluate(std::string_view testId, std::uint64_t opening, int seconds, const std::array<double, 8>& bands);
  // Start-up: no grade yet.
  void reset() { result_.reset(); }
  // The last grade chosen in this run.
  const std::optional<Grade>& result() const { return result_; }

 private:
  std::optional<Grade> result_;
  std::optional<std::uint64_t> gradedOpening_;
};

}  // namespace kh
