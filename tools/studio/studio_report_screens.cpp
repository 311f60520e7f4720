// The report card "karnameh" and its six book pages, laid out from the report card's tables.
// The card holds one button per book, the send button and the two indicators, each with a
// short Persian text (both may show at once, so they stand side by side). A page reads
// from the right: the lesson ("درس ۳"), then four columns for the marks, from the best
// ("خیلی خوب") to the one that asks for more work ("نیاز به تلاش"), under a heading that
// names them. The list `kar` hangs in a window below the heading; its rows are sized so
// that the list reaches below the window by exactly the page's drag range (riazi's list
// fits the window).
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/report_table.h"
#include "tools/studio/studio_item_titles.h"
#include "tools/studio/studio_screens.h"

namespace kh::studio {

namespace {

constexpr int kCardPosition = 225;
constexpr double kListX = 112, kListW = 800;
constexpr double kHeadingY = 124, kHeadingH = 64;
constexpr double kWindowY = 196, kWindowH = 540;
constexpr double kRowGap = 6, kFittingStep = 72;
constexpr double kMarkSize = 40;

// The four mark columns, left edges in the row, for marks a (4) to d (1); the lesson's
// name stands to their right.
struct MarkColumn {
  const char* mark;
  const char* heading;
  const char* color;
};
constexpr MarkColumn kColumns[] = {
    {"a", "خیلی خوب", "#1e8a45"},
    {"b", "خوب", "#2a6fc0"},
    {"c", "قابل قبول", "#b87a0a"},
    {"d", "نیاز به تلاش", "#c0452f"},
};
constexpr double kColumnW = 140, kFirstColumnX = 450;  // a at 450..590, d at 30..170
constexpr double kLessonX = 600, kLessonW = 190;

double columnX(int i) { return kFirstColumnX - kColumnW * i; }

std::string bookName(const ReportPage& page) {
  const Book* book = findBookByPlanet(page.planet);
  return book ? std::string(bookTitle(*book)) : std::string(page.label);
}

Ctl persianLabel(const std::string& name, Box b, const std::string& utf8, double size, const char* color) {
  return Ctl::label(name, b, utf8, size).withFont("persian").withColor(color);
}

// Each row's step: the list is the window plus the drag range tall, or a fitting step when
// the list does not move.
double rowStep(const ReportPage& page, int rows) {
  return page.drags() ? (kWindowH + page.range) / rows : kFittingStep;
}

Ctl lessonRow(const ReportLesson& lesson, double y, double h, bool shaded) {
  Ctl row = Ctl::container(lesson.rowName(), {0, y, kListW, h});
  row.fill = shaded ? "#f0e8eeff" : "#f0ffffff";
  row.interactive = false;
  row.with(persianLabel("lesson", {kLessonX, 0, kLessonW, h}, "درس " + persianDigits(lesson.lesson), 28, "#203048"));
  for (int i = 0; i < 4; ++i) {
    Ctl mark = Ctl::button(kColumns[i].mark,
                           {columnX(i) + (kColumnW - kMarkSize) / 2, (h - kMarkSize) / 2, kMarkSize, kMarkSize},
                           std::string("mark_") + kColumns[i].mark);
    mark.kind = "toggle";
    mark.frames = 2;
    mark.interactive = false;
    row.with(mark);
  }
  return row;
}

ScreenJson bookPage(const ReportPage& page, int at) {
  Ctl heading = Ctl::container("heading", {kListX, kHeadingY, kListW, kHeadingH});
  heading.fill = "#f2fff8e8";
  heading.interactive = false;
  heading.with(persianLabel("lesson_head", {kLessonX, 0, kLessonW, kHeadingH}, "درس", 26, "#203048"));
  for (int i = 0; i < 4; ++i)
    heading.with(persianLabel(std::string(kColumns[i].mark) + "_head", {columnX(i), 0, kColumnW, kHeadingH},
                              kColumns[i].heading, 24, kColumns[i].color));

  const auto lessons = reportLessonsOf(page);
  const int n = static_cast<int>(lessons.size());
  const double step = rowStep(page, n);
  Ctl list = Ctl::container("kar", {0, 0, kListW, step * n});
  for (int i = 0; i < n; ++i)
    list.with(lessonRow(lessons[static_cast<std::size_t>(i)], step * i, step - kRowGap, i % 2));
  Ctl window = Ctl::container("kar_window", {kListX, kWindowY, kListW, kWindowH}).withScroll({0, 0, kListW, kWindowH});
  window.fill = "#40101838";
  window.interactive = false;
  window.with(list);

  return position(at, page.label,
                  {fullPicture("bg_report", "bg_report"),
                   titleText("page_title", "کارنامهٔ " + bookName(page), 48).withFont("persian"), heading, window});
}

// An indicator: its picture and a short text, shown or hidden as one.
Ctl indicator(const std::string& name, Box b, const std::string& utf8, const char* fill) {
  Ctl box = Ctl::container(name, b).hidden();
  box.fill = fill;
  box.interactive = false;
  box.with(Ctl::picture("icon", name, {b.w - 8 - (b.h - 8), 4, b.h - 8, b.h - 8}));
  box.with(persianLabel("text", {12, 0, b.w - b.h - 16, b.h}, utf8, 26, "#203048"));
  return box;
}

ScreenJson reportCard() {
  std::vector<Ctl> card = {fullPicture("bg_report", "bg_report"), backButton(),
                           titleText("report_title", "کارنامه", 52).withFont("persian")};
  card.push_back(persianLabel("report_hint", {160, 108, 704, 44},
                              "روی هر کتاب بزن تا نمره‌هایش را ببینی", 26, "#ffffff"));
  // The books read from the right, in the order of their pages.
  const auto& pages = reportPages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const double x = 80.0 + 300 * (2 - static_cast<double>(i % 3)), y = 170.0 + 170 * static_cast<double>(i / 3);
    Ctl button = Ctl::button(pages[i].button, {x, y, 260, 140}, "book_button");
    button.with(persianLabel("label", {0, 0, 260, 140}, bookName(pages[i]), 34, "#203048"));
    card.push_back(button);
  }
  Ctl send = Ctl::button("sendscore_bt", {322, 530, 380, 110}, "sendscore_bt");
  send.with(persianLabel("label", {24, 0, 256, 110}, "فرستادن کارنامه", 34, "#ffffff"));
  card.push_back(send);
  card.push_back(indicator("sendcomp", {192, 664, 310, 72}, "کارنامه فرستاده شد", "#f2e6ffe8"));
  card.push_back(indicator("errorsend", {522, 664, 310, 72}, "فرستاده نشد؛ دوباره بزن", "#f2ffe6e6"));
  return position(kCardPosition, "karnameh", card);
}

}  // namespace

std::vector<ScreenJson> reportPositions() {
  std::vector<ScreenJson> out = {reportCard()};
  int at = kCardPosition;
  for (const ReportPage& page : reportPages()) out.push_back(bookPage(page, ++at));
  return out;
}

}  // namespace kh::studio
