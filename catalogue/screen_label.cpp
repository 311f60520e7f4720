#include "catalogue/screen_label.h"

#include <optional>

namespace kh {

namespace {
int planetDigit(char c) { return c >= '1' && c <= '8' ? c - '0' : 0; }

// A whole number without sign or leading zero at the front of s, consumed; nullopt when
// there is none or it is implausibly long.
std::optional<int> takeNumber(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0 || n > 4 || s[0] == '0') return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return v;
}

// "_<lesson>" or "_<lesson>_<page>", the rest of a lesson label after "p<n>".
void readLessonPage(std::string_view rest, ScreenLabel& out) {
  if (rest.empty() || rest[0] != '_') return;
  rest.remove_prefix(1);
  const auto lesson = takeNumber(rest);
  if (!lesson) return;
  int page = 1;
  if (!rest.empty()) {
    if (rest[0] != '_') return;
    rest.remove_prefix(1);
    const auto p = takeNumber(rest);
    if (!p || !rest.empty()) return;
    page = *p;
  }
  out.lesson = *lesson;
  out.page = page;
}
}  // namespace

ScreenLabel parseScreenLabel(std::string_view label) {
  ScreenLabel out;
  if (label.size() < 2) return out;
  const std::string_view head = label.substr(0, 2);
  if (head == "ma") {
    out.kind = ScreenKind::MainMenu;
  } else if (head == "PL") {
    out.kind = ScreenKind::Book;
    if (label.size() >= 7) out.planet = planetDigit(label[6]);
  } else if (head == "ka") {
    out.kind = ScreenKind::ReportCard;
  } else if (head == "k_") {
    out.kind = ScreenKind::ReportPage;
  } else if (head == "lo") {
    out.kind = ScreenKind::Player;
  } else if (head[0] == 'p' && planetDigit(head[1])) {
    out.kind = ScreenKind::LessonPage;
    out.planet = planetDigit(head[1]);
    readLessonPage(label.substr(2), out);
  }
  return out;
}

}  // namespace kh
