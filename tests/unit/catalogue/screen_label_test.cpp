// Screen labels: the kind by the first two characters, the planet, lesson and page numbers
// where the label has their form, and every label the catalogue forms read back as what it
// names.
#include "catalogue/screen_label.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/item_table.h"
#include "catalogue/report_table.h"

namespace kh {
namespace {

// A label whose tail breaks the form keeps its kind and planet but loses its numbers: "p5_02"
// gives planet 5 with lesson 0 and page 0. A planet digit outside 1 to 8 costs a "p" label its
// kind, while "PLANET9" remains a Book with planet 0.
TEST(ScreenLabels, KindAndNumbersOfEachForm) {
  using K = ScreenKind;
  struct Row {
    const char* label;
    // The values stand in the order kind, planet, lesson, page, so "p6_5_2" expects 6, 5, 2.
    // Values left out take the defaults of ScreenLabel.
    ScreenLabel expected;
  } rows[] = {
      {"maina", {K::MainMenu}},
      {"ma", {K::MainMenu}},
      {"PLANET1", {K::Book, 1}},
      {"PLANET8", {K::Book, 8}},
      {"PLANET9", {K::Book, 0}},
      {"PLANET", {K::Book, 0}},
      {"PL", {K::Book, 0}},
      {"PLANET12", {K::Book, 1}},  // the seventh character alone
      {"p1_1", {K::LessonPage, 1, 1, 1}},
      {"p1_17", {K::LessonPage, 1, 17, 1}},
      {"p6_5", {K::LessonPage, 6, 5, 1}},
      {"p6_5_2", {K::LessonPage, 6, 5, 2}},
      {"p6_5_3", {K::LessonPage, 6, 5, 3}},
      {"p8_10", {K::LessonPage, 8, 10, 1}},
      {"p5", {K::LessonPage, 5, 0, 0}},
      {"p5x", {K::LessonPage, 5, 0, 0}},
      {"p5_", {K::LessonPage, 5, 0, 0}},
      {"p5_2_", {K::LessonPage, 5, 0, 0}},
      {"p5_2x", {K::LessonPage, 5, 0, 0}},
      {"p5_02", {K::LessonPage, 5, 0, 0}},
      {"p5_2_3_4", {K::LessonPage, 5, 0, 0}},
      {"karnameh", {K::ReportCard}},
      {"k_qoran", {K::ReportPage}},
      {"k_ejtemai", {K::ReportPage}},
      {"loader", {K::Player}},
      {"", {K::None}},
      {"m", {K::None}},
      {"unknown", {K::None}},
      {"p9_1", {K::None}},
      {"p0_1", {K::None}},
      {"P1", {K::None}},
      {"Maina", {K::None}},
      {"pl", {K::None}},
      {"k", {K::None}},
  };
  for (const Row& r : rows) {
    const ScreenLabel got = parseScreenLabel(r.label);
    EXPECT_EQ(got.kind, r.expected.kind) << '"' << r.label << '"';
    EXPECT_EQ(got.planet, r.expected.planet) << '"' << r.label << '"';
    EXPECT_EQ(got.lesson, r.expected.lesson) << '"' << r.label << '"';
    EXPECT_EQ(got.page, r.expected.page) << '"' << r.label << '"';
  }
}

// Ties the parser to the catalogue: a change in how labels are formed fails here unless the parser
// follows it.
TEST(ScreenLabels, EveryLabelTheCatalogueFormsReadsBackAsWhatItNames) {
  for (const Book& b : books()) {
    EXPECT_EQ(parseScreenLabel(b.screenLabel()), (ScreenLabel{ScreenKind::Book, b.planet})) << b.screenLabel();
  }
  int pages = 0;
  for (const Lesson& l : lessons()) {
    const std::vector<std::string> labels = pageLabelsOf(l);
    for (std::size_t i = 0; i < labels.size(); ++i, ++pages) {
      // Pages count from 1 and the index from 0, so a lesson's first label must read back as page
      // 1.
      const ScreenLabel expected{ScreenKind::LessonPage, l.book->planet, l.number, static_cast<int>(i) + 1};
      EXPECT_EQ(parseScreenLabel(labels[i]), expected) << labels[i];
    }
  }
  // Guards against an empty pass: with no lessons or no labels the loop above would check nothing.
  EXPECT_GT(pages, 100);
  for (const ReportPage& p : reportPages())
    EXPECT_EQ(parseScreenLabel(p.label).kind, ScreenKind::ReportPage) << p.label;
}

}  // namespace
}  // namespace kh
