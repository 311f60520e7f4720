// The lesson screens of a book, one position per page, right after the book's screen:
// "p<planet>_<n>", and the later pages of a riazi lesson "p6_<n>_<page>". Their items
// are added by the lessons' own layout.
#include <algorithm>

#include "lessons/item_table.h"
#include "tools/studio/studio_screens.h"

namespace kh::studio {

namespace {

int pagesOf(const Lesson& l) {
  int pages = 1;
  for (const Item* item : itemsOfLesson(l)) pages = std::max(pages, item->page);
  return pages;
}

}  // namespace

std::vector<ScreenJson> lessonScreens(const Book& book) {
  std::vector<ScreenJson> out;
  int at = bookScreenPosition(book);
  const bool paged = book.folder == "Riazi";
  for (const Lesson* l : lessonsOfBook(book)) {
    const auto label = l->screenLabel();
    if (!label) continue;
    const int pages = pagesOf(*l);
    for (int page = 1; page <= pages; ++page) {
      std::string title = std::string(book.folder) + " " + std::to_string(l->number);
      if (paged) title += " (" + std::to_string(page) + ")";
      const std::string pageLabel = page == 1 ? *label : *label + "_" + std::to_string(page);
      out.push_back(position(++at, pageLabel,
                             {Ctl::picture("bg_lesson", "bg_lesson" + std::to_string(book.planet), {0, 0, kStageW, kStageH}),
                              backButton(), titleText("lesson_title", title, 44)}));
    }
  }
  return out;
}

}  // namespace kh::studio
