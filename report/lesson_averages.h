// The 86 lesson averages of the report card, fields named `k_<p>_f<N>`: unset until the
// report card is first opened, recomputed from the score slots at every opening, and kept
// as computed while the pupil moves between the card and its pages.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "catalogue/report_table.h"
#include "store/score_store.h"

namespace kh {

class LessonAverages : public FieldSource {
 public:
  explicit LessonAverages(DebugLog& log) : log_(log) {}

  // The average rule: each value is a score "1" to "4" (anything else, an unset slot
  // included, counts 0); the whole part of their mean. Writes "length=" with the count
  // and "sum=" with the running sum after each value.
  int mid(const std::vector<const std::string*>& values);
  // Every average from the slots the store holds now.
  void compute(const ScoreStore& store);

  // nullopt until the first compute().
  std::optional<int> average(const std::string& averageName) const;
  std::optional<int> average(const ReportLesson& lesson) const { return average(lesson.averageName()); }
  bool computed() const { return !values_.empty(); }

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  DebugLog& log_;
  std::map<std::string, int> values_;
};

}  // namespace kh
