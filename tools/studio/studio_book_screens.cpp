// The eight book screens, laid out from the catalogue: the title, one row per lesson
// (tile, download button, progress control with its bar), the back button and the
// message box of the downloads. The screens speak to a Persian pupil: the book's name and
// the tiles are Persian text with Persian digits (drawn bidi ordered with the "persian"
// font), and the rows read from the right: the first column stands on the right, each
// tile's download button and progress bar to its left, the bar filling from the right. A
// tile looks ready to open (its `ready_<id>` picture) only while its row is Present.
#include <algorithm>
#include <cmath>

#include "tools/studio/studio_item_titles.h"
#include "tools/studio/studio_screens.h"

namespace kh::studio {

namespace {

constexpr double kRowsTop = 130;
constexpr double kRowsHeight = 628;  // rows fill 130 .. 750 (a row's step holds an 8 px gap)
constexpr double kMaxStep = 80;
constexpr int kMaxSingleColumn = 8;
constexpr double kTileW = 300, kBarW = 140, kGap = 10;
// Left edges of the tiles of the first (right) and the second (left) column.
constexpr double kColumnX[] = {kStageW - 60 - kTileW, kStageW - 540 - kTileW};

// One row with its tile's left edge at x: the download button and the progress control
// stand to the left of the tile.
void lessonRow(const Lesson& l, double x, double y, double h, std::vector<Ctl>& out) {
  Ctl tile = Ctl::button(l.tileName(), {x, y, kTileW, h}, "tile");
  // The ready-to-open look, under the label: shown while the row is Present.
  tile.with(Ctl::picture("ready_" + std::to_string(l.id), "tile_ready", {0, 0, kTileW, h}).hidden());
  tile.with(Ctl::label("label", {0, 0, kTileW, h}, lessonName(l), 28).withFont("persian").withColor("#203048"));
  out.push_back(tile);
  out.push_back(Ctl::button(l.downloadButtonName(), {x - kGap - h, y, h, h}, "download").hidden());
  Ctl prog = Ctl::container(l.progressControlName(), {x - kGap - kBarW, y + (h - 24) / 2, kBarW, 24}).hidden();
  prog.with(Ctl::progress("prog", {0, 0, kBarW, 24}).withAlign("right"));
  out.push_back(prog);
}

}  // namespace

int bookScreenPosition(const Book& book) {
  // Timeline order of the books: olum, ejtemai, farsi, Riazi, dikte, qoran, sher, littlefox.
  switch (book.planet) {
    case 5:
      return 86;
    case 7:
      return 101;
    case 2:
      return 128;
    case 6:
      return 145;
    case 4:
      return 161;
    case 1:
      return 178;
    case 3:
      return 197;
    case 8:
      return 211;
    default:
      return 0;
  }
}

ScreenJson bookScreen(const Book& book) {
  std::vector<Ctl> controls = {fullPicture("bg_book", "bg_book" + std::to_string(book.planet)), backButton(),
                               titleText("book_title", std::string(bookTitle(book)), 52).withFont("persian")};
  const auto rows = lessonsOfBook(book);
  const int n = static_cast<int>(rows.size());
  const int perColumn = n <= kMaxSingleColumn ? n : (n + 1) / 2;
  const double step = std::min(kMaxStep, kRowsHeight / perColumn);
  const double h = step - 8;
  for (int i = 0; i < n; ++i) {
    const int column = i / perColumn, row = i % perColumn;
    lessonRow(*rows[static_cast<std::size_t>(i)], kColumnX[column], kRowsTop + row * step, h, controls);
  }
  Ctl box = Ctl::container("msg_box", {262, 300, 500, 160}).withArt("msg_box").hidden();
  box.with(Ctl::label("msg_txt", {20, 40, 460, 80}, "", 36).withFont("glyph"));
  controls.push_back(box);
  return position(bookScreenPosition(book), book.screenLabel(), controls);
}

}  // namespace kh::studio
