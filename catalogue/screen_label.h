// The grammar of screen labels, read in one place: "maina" (the main menu), "PLANET<n>"
// (the book screen of planet n), "p<n>_<lesson>" and "p<n>_<lesson>_<page>" (a lesson
// screen's pages), "karnameh" (the report card), "k_<folder>" (a report-card page) and
// "loader" (the movie player). A label's kind is decided by its first two characters alone
// (case matters), so every label beginning "p" and a planet digit is a lesson screen of that
// planet whatever follows; the numbers are read from what follows when it has that form.
#pragma once
#include <string_view>

namespace kh {

enum class ScreenKind {
  None,        // no label, or one of no known kind
  MainMenu,    // "ma..."
  Book,        // "PL..."
  LessonPage,  // "p1..." to "p8..."
  ReportCard,  // "ka..."
  ReportPage,  // "k_..."
  Player,      // "lo..."
};

struct ScreenLabel {
  ScreenKind kind = ScreenKind::None;
  // Book: the seventh character's digit; LessonPage: the digit after "p". 1..8, or 0 when a
  // book label's seventh character is no planet digit.
  int planet = 0;
  // LessonPage "p<n>_<lesson>[_<page>]": the lesson number and the page (1 when the label
  // names none); both 0 when what follows the planet digit has another form.
  int lesson = 0;
  int page = 0;

  bool operator==(const ScreenLabel&) const = default;
};

ScreenLabel parseScreenLabel(std::string_view label);

}  // namespace kh
