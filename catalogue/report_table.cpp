/*
 * Derives the report card's lesson averages from a fixed page table, fixed lesson numbers and the
 * item table. Both the per-page lists and the upload list count exercises with exercisesOf, so a
 * change in the item table reaches both. Each ReportLesson points at its page, from which it takes
 * the prefix for its names.
 */
#include "catalogue/report_table.h"

#include <initializer_list>

#include "catalogue/item_table.h"

namespace kh {

namespace {

// The lesson's exercises, as the item table has them: the ones whose badges its lesson
// pages show, <prefix>_f<lesson>_i1 onwards.
int exercisesOf(const std::string& prefix, int lesson) {
  // Counting up from 1 stops at the first name not found, so exercise numbers must have no gaps.
  // For "o" and lesson 3, "o_f3_i1" and "o_f3_i2" exist and "o_f3_i3" does not, which gives 2.
  const std::string stem = prefix + "_f" + std::to_string(lesson) + "_i";
  int n = 0;
  while (const Item* i = findItem(stem + std::to_string(n + 1))) {
    if (i->kind != ItemKind::Exercise) break;
    ++n;
  }
  return n;
}

void addRange(std::vector<int>& out, int first, int last) {
  for (int n = first; n <= last; ++n) out.push_back(n);
}

// A page's lesson numbers in lesson order.
std::vector<int> lessonNumbers(const std::string& prefix) {
  std::vector<int> out;
  if (prefix == "ej") addRange(out, 1, 22);
  else if (prefix == "q") addRange(out, 1, 15);
  else if (prefix == "d" || prefix == "ns") {
    addRange(out, 1, 7);
    addRange(out, 10, 17);
  } else if (prefix == "o") addRange(out, 2, 13);
  else if (prefix == "r") addRange(out, 1, 7);
  return out;
}

}  // namespace

std::string ReportLesson::averageName() const {
  return "k_" + std::string(page->prefix) + "_f" + std::to_string(lesson);
}

std::string ReportLesson::rowName() const { return averageName() + "m"; }

// This must build the same name as the stem in exercisesOf, or the counted exercises and the test
// ids would part ways.
std::string ReportLesson::testId(int i) const {
  return std::string(page->prefix) + "_f" + std::to_string(lesson) + "_i" + std::to_string(i);
}

const std::vector<ReportPage>& reportPages() {
  static const std::vector<ReportPage> pages = {
      {"k_qoran", "k_qoran_bt", "q", 1, "Movekarq", "stopkarq", 300},
      {"k_olum", "k_olum_bt", "o", 5, "Movekaro", "stopkaro", 300},
      {"k_farsi", "k_farsi_bt", "ns", 2, "Movekarns", "stopkarns", 300},
      {"k_dikte", "k_dikte_bt", "d", 4, "Movekard", "stopkard", 1300},
      {"k_riazi", "k_riazi_bt", "r", 6, nullptr, nullptr, 0},
      {"k_ejtemai", "k_ejtemai_bt", "ej", 7, "Movekarej", "stopkarej", 600},
  };
  return pages;
}

const ReportPage* findReportPage(const std::string& label) {
  for (const ReportPage& p : reportPages())
    if (label == p.label) return &p;
  return nullptr;
}

// The results keep the address of page, so it must outlive them; the entries of reportPages() do.
std::vector<ReportLesson> reportLessonsOf(const ReportPage& page) {
  std::vector<ReportLesson> out;
  for (int n : lessonNumbers(page.prefix)) out.push_back({&page, n, exercisesOf(page.prefix, n)});
  return out;
}

const std::vector<ReportLesson>& uploadOrder() {
  static const std::vector<ReportLesson> order = [] {
    std::vector<ReportLesson> out;
    // The lessons listed by hand do not follow lessonNumbers: a lesson added there must be added
    // to the dikte list below as well.
    auto add = [&out](const char* label, std::initializer_list<int> lessons) {
      const ReportPage* page = findReportPage(label);
      for (int n : lessons) out.push_back({page, n, exercisesOf(page->prefix, n)});
    };
    auto addAll = [&out](const char* label) {
      for (const ReportLesson& l : reportLessonsOf(*findReportPage(label))) out.push_back(l);
    };
    addAll("k_ejtemai");
    addAll("k_qoran");
    // Lesson 12 goes before lesson 11: the receiving side reads the list in this order.
    add("k_dikte", {1, 2, 3, 4, 5, 6, 7, 10, 12, 11, 13, 14, 15, 16, 17});
    addAll("k_farsi");
    addAll("k_olum");
    addAll("k_riazi");
    return out;
  }();
  return order;
}

}  // namespace kh
