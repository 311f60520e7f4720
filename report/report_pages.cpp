/*
 * Maps averages to mark indexes and remembers where the list stood, which reads as an empty string
 * until setListEntry has run.
 */
#include "report/report_pages.h"

namespace kh {

std::optional<int> ReportPages::markOf(int average) {
  // These bounds keep the result within 0 to 3, the indexes of the pages adapter's kMarks.
  if (average < 1 || average > 4) return std::nullopt;
  return 4 - average;
}

void ReportPages::setListEntry(double x, double y) {
  xpos_ = x;
  ypos_ = y;
}

std::optional<std::string> ReportPages::field(const std::string& name) const {
  if (name == "xpos") return xpos_ ? fieldNumber(*xpos_) : std::string();
  if (name == "ypos") return ypos_ ? fieldNumber(*ypos_) : std::string();
  return std::nullopt;
}

void ReportPages::fieldNames(std::vector<std::string>& out) const {
  out.emplace_back("xpos");
  out.emplace_back("ypos");
}

}  // namespace kh
