// The report card's fixed tables: its six book pages (label, button, list drag, range) and
// the 86 lesson averages, each taken over the lesson's exercises in the item table, listed
// in lesson order per page and in the upload's own order.
#pragma once
#include <string>
#include <vector>

namespace kh {

struct ReportPage {
  const char* label;   // the page's screen label, "k_dikte"
  const char* button;  // its button on the report card, "k_dikte_bt"
  const char* prefix;  // the exercise prefix of its averages, "d"
  int planet;          // the book's planet (its title in the catalogue)
  const char* press;   // the list drag's press and release handlers; nullptr: no drag
  const char* release;
  double range;  // how far the list may move up; 0 on the page whose list fits

  std::string buttonHandler() const { return std::string(button) + "_Clicked"; }
  bool drags() const { return press != nullptr; }
};

// One lesson average, `k_<prefix>_f<lesson>`, over the slots of the test ids
// `<prefix>_f<lesson>_i1` .. `_i<exercises>`.
struct ReportLesson {
  const ReportPage* page;
  int lesson;
  int exercises;

  // "k_d_f12"
  std::string averageName() const;
  // The page row that shows it: "k_d_f12m".
  std::string rowName() const;
  // The test id of exercise i (1-based): "d_f12_i1".
  std::string testId(int i) const;
};

// The six pages in timeline order: qoran, olum, farsi, dikte, riazi, ejtemai.
const std::vector<ReportPage>& reportPages();
const ReportPage* findReportPage(const std::string& label);
// A page's lessons in lesson order (the rows of its list).
std::vector<ReportLesson> reportLessonsOf(const ReportPage& page);
// All 86 averages in the upload's order: ejtemai 1-22, qoran 1-15, dikte 1-7, 10, 12, 11,
// 13-17, farsi 1-7, 10-17, olum 2-13, riazi 1-7.
const std::vector<ReportLesson>& uploadOrder();

}  // namespace kh
