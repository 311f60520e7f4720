// The report card's six book pages, apart from the screen: each lesson row shows its
// average as one mark of four (4, 3, 2, 1; none for 0), and the list of a page that drags
// keeps the place it stood at on its page's last entry (the fields xpos and ypos), from
// which it may be dragged up by the page's range (catalogue/report_table.h).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "catalogue/report_table.h"
#include "platform/base/field_source.h"
#include "report/lesson_averages.h"

namespace kh {

class ReportPages : public FieldSource {
 public:
  explicit ReportPages(const LessonAverages& averages) : averages_(averages) {}

  // The mark of an average: 0 for 4, 1 for 3, 2 for 2, 3 for 1; none for any other value.
  static std::optional<int> markOf(int average);
  // A row's average as its page shows it: 0 until the card was first opened.
  int shownAverage(const ReportLesson& lesson) const { return averages_.average(lesson).value_or(0); }

  // Where the list stood at its page's entry; unset before any page that drags was entered.
  void setListEntry(double x, double y);
  const std::optional<double>& listEntryX() const { return xpos_; }
  const std::optional<double>& listEntryY() const { return ypos_; }

  // contract name: xpos, ypos
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  const LessonAverages& averages_;
  std::optional<double> xpos_, ypos_;
};

}  // namespace kh
