// The 86 lesson averages of the report card, fields named `k_<p>_f<N>`: unset until the
// report card is first opened, recomputed from the score slots at every opening, and kept
// as computed while the pupil moves between the card and its pages.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/grade.h"
#include "catalogue/report_table.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "store/score_store.h"

namespace kh {

class LessonAverages : public FieldSource {
 public:
  explicit LessonAverages(DebugLog& log) : log_(log) {}

  // contract name: mid
  // The average rule: each grade counts its stars, an exercise without one (an unset slot,
  // or one holding no grade) counts 0; the whole part of their mean. Writes "length=" with
  // the count and "sum=" with the running sum after each grade.
  int averageOf(const std::vector<std::optional<Grade>>& grades);
  // The grades of one lesson's exercises as the store holds them now, exercise 1 first.
  static std::vector<std::optional<Grade>> gradesOf(const ReportLesson& lesson, const ScoreStore& store);
  // Every average from the slots the store holds now.
  void compute(const ScoreStore& store);

  // nullopt until the first compute().
  std::optional<int> average(const std::string& averageName) const;
  std::optional<int> average(const ReportLesson& lesson) const { return average(lesson.averageName()); }
  bool computed() const { return !values_.empty(); }

  // contract name: k_<p>_f<N> (one field per lesson of the upload's order)
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  DebugLog& log_;
  std::map<std::string, int> values_;
};

}  // namespace kh
