// The lesson screens of a book, one position per page, right after the book's screen:
// "p<planet>_<n>", and the later pages of a riazi lesson "p6_<n>_<page>". Each page is
// laid out from the item table: the Persian title (the book, "درس" and the lesson's number,
// the page on a lesson of several pages), the items in rows of up to four read from the
// right (animations first, then exercises, then az items, each kind on rows of its own),
// each exercise's star badge under its tile (its stars fill from the right), the back control, and on riazi pages the
// page buttons as arrows in the reading direction: forward (to the next page) on the left, pointing left; back on the
// right, pointing right.
#include <algorithm>
#include <map>

#include "catalogue/item_table.h"
#include "catalogue/page_buttons.h"
#include "tools/studio/studio_item_titles.h"
#include "tools/studio/studio_screens.h"

namespace kh::studio {

namespace {

constexpr int kColumns = 4;
constexpr double kCellW = 236, kTileW = 224, kTileH = 64;
constexpr double kBadgeW = 160, kBadgeH = 36, kBadgeGap = 4;
constexpr double kCellH = kTileH + kBadgeGap + kBadgeH;
constexpr double kMaxRowStep = 124;
// Items stand between the title and the page arrows.
constexpr double kItemsTop = 124, kItemsBottom = 676;
constexpr double kArrowW = 200, kArrowH = 72, kArrowY = 684, kArrowMargin = 40;

const char* tileArt(ItemKind kind) {
  switch (kind) {
    case ItemKind::Exercise:
      return "item_exercise";
    case ItemKind::Az:
      return "item_az";
    default:
      return "item_animation";
  }
}

// Rows of a page: each kind of item starts a row of its own; a kind that needs several rows
// spreads over them evenly (the first rows take the one more), up to kColumns a row.
std::vector<std::vector<const Item*>> rowsOf(const std::vector<const Item*>& items) {
  std::vector<std::vector<const Item*>> rows;
  for (std::size_t from = 0; from < items.size();) {
    std::size_t to = from;
    while (to < items.size() && items[to]->kind == items[from]->kind) ++to;
    const std::size_t count = to - from, rowCount = (count + kColumns - 1) / kColumns;
    for (std::size_t r = 0; r < rowCount; ++r) {
      const std::size_t size = count / rowCount + (r < count % rowCount ? 1 : 0);
      rows.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(from),
                        items.begin() + static_cast<std::ptrdiff_t>(from + size));
      from += size;
    }
  }
  return rows;
}

void addItem(const Item& item, double x, double y, std::vector<Ctl>& out) {
  const double tileX = x + (kCellW - kTileW) / 2;
  Ctl tile = Ctl::button(item.name, {tileX, y, kTileW, kTileH}, tileArt(item.kind));
  // The kind's picture stands at the tile's right end, where a Persian reader starts; the
  // name fills the rest.
  tile.with(Ctl::label("label", {12, 0, kTileW - 12 - kTileH, kTileH}, itemTitle(item), 28)
                .withFont("persian")
                .withColor("#203048"));
  out.push_back(std::move(tile));
  if (item.badge.empty()) return;
  out.push_back(
      Ctl::clip(item.badge, "badge", {x + (kCellW - kBadgeW) / 2, y + kTileH + kBadgeGap, kBadgeW, kBadgeH}, 5));
}

void addItems(const std::vector<const Item*>& items, std::vector<Ctl>& out) {
  const auto rows = rowsOf(items);
  if (rows.empty()) return;
  const double n = static_cast<double>(rows.size());
  const double step = std::min(kMaxRowStep, (kItemsBottom - kItemsTop - kCellH) / std::max(1.0, n - 1));
  const double height = (n - 1) * step + kCellH;
  double y = kItemsTop + (kItemsBottom - kItemsTop - height) / 2;
  for (const auto& row : rows) {
    // Centred, the first item on the right.
    const double width = static_cast<double>(row.size()) * kCellW;
    double x = (kStageW + width) / 2 - kCellW;
    for (const Item* item : row) {
      addItem(*item, x, y, out);
      x -= kCellW;
    }
    y += step;
  }
}

// The arrow at its pointing end, the page it leads to ("صفحه ۲") beside it.
Ctl pageArrow(const PageButton& b) {
  const double x = b.forward() ? kArrowMargin : kStageW - kArrowMargin - kArrowW;
  Ctl arrow = Ctl::button(b.control, {x, kArrowY, kArrowW, kArrowH}, b.forward() ? "page_next" : "page_prev");
  const double textX = b.forward() ? kArrowH : 12;
  arrow.with(
      Ctl::label("label", {textX, 0, kArrowW - kArrowH - 12, kArrowH - 6}, "صفحه " + persianDigits(b.page + b.step), 28)
          .withFont("persian")
          .withColor("#ffffff"));
  return arrow;
}

}  // namespace

std::vector<ScreenJson> lessonScreens(const Book& book) {
  std::multimap<std::string, const PageButton*> buttons;
  for (const PageButton& b : pageButtons()) buttons.emplace(b.pageLabel(), &b);
  std::vector<ScreenJson> out;
  int at = bookScreenPosition(book);
  for (const Lesson* l : lessonsOfBook(book)) {
    const auto labels = pageLabelsOf(*l);
    for (std::size_t page = 0; page < labels.size(); ++page) {
      std::string title = lessonTitle(*l);
      if (labels.size() > 1) title += " - صفحه " + persianDigits(static_cast<int>(page + 1));
      std::vector<Ctl> controls = {fullPicture("bg_lesson", "bg_lesson" + std::to_string(book.planet)), backButton(),
                                   titleText("lesson_title", title, 44).withFont("persian")};
      addItems(itemsOnScreen(labels[page]), controls);
      auto [from, to] = buttons.equal_range(labels[page]);
      for (auto it = from; it != to; ++it) controls.push_back(pageArrow(*it->second));
      out.push_back(position(++at, labels[page], controls));
    }
  }
  return out;
}

}  // namespace kh::studio
