// The report card's six book pages: on every entry each lesson row shows its average as a
// mark in one of four columns, and the list `kar` can be dragged up to reveal its lower
// rows (not on riazi's page, whose list fits). The drag ends at any release, also one
// away from the list: at the drag's limit the finger leaves the list, and a release
// missed there would leave the list following the pointer.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/base/field_source.h"
#include "platform/platform.h"
#include "report/lesson_averages.h"
#include "catalogue/report_table.h"

namespace kh {

class ReportPages : public FieldSource {
 public:
  ReportPages(Platform& platform, const LessonAverages& averages) : p_(platform), averages_(averages) {}

  void bindSetups(Timeline& timeline);
  // Every entry to a page: the list's drag handlers and its entry position (xpos, ypos),
  // then the marks of its rows.
  void setupPage(const ReportPage& page);
  // Sets mark a (4), b (3), c (2) or d (1) of one row to its on state; any other value
  // leaves the row without a mark.
  void setvalue(Control* row, int value);

  // The list drag of one page: x stays at xpos, y goes from ypos up to ypos - range.
  void startListDrag(const ReportPage& page);
  void stopListDrag();
  bool dragging() const;

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  Control* list() const;

  Platform& p_;
  const LessonAverages& averages_;
  std::optional<double> xpos_, ypos_;
};

}  // namespace kh
