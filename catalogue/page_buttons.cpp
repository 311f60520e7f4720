/*
 * Supplies the fixed table of page-turning buttons and the single rule that makes a page label
 * from a screen label, which the item table uses too, so that buttons and exercises of a page
 * agree on its label.
 */
#include "catalogue/page_buttons.h"

namespace kh {

std::string lessonPageLabel(const std::string& screenLabel, int page) {
  return page == 1 ? screenLabel : screenLabel + "_" + std::to_string(page);
}

std::string PageButton::pageLabel() const { return lessonPageLabel(screen, page); }

// Lesson 5 has three pages, so its middle page carries both a forward and a back button. Lesson 7
// has one page and no rows.
const std::vector<PageButton>& pageButtons() {
  // The names are the screens' own, odd ones included ("fl_r1" with a letter l).
  static const std::vector<PageButton> table = {
      {"p6_1", 1, "bnext", "fl_r1", +1},        {"p6_1", 2, "bback", "f2_r1", -1},
      {"p6_2", 1, "bnext1", "f2next1_r2", +1},  {"p6_2", 2, "bback1", "f2back1_r2", -1},
      {"p6_3", 1, "bnext2", "f3next3_r1", +1},  {"p6_3", 2, "bback2", "f3_r1", -1},
      {"p6_4", 1, "bnext3", "f3next30_r1", +1}, {"p6_4", 2, "bback20", "f20_r1", -1},
      {"p6_5", 1, "bnext4", "f4next_r1", +1},   {"p6_5", 2, "bnextt4", "f4nextt_r1", +1},
      {"p6_5", 2, "bback4", "f4back_r1", -1},   {"p6_5", 3, "bbackk4", "f4backk_r1", -1},
      {"p6_6", 1, "bnext5", "f5_r1", +1},       {"p6_6", 2, "bback5", "f5back5_r1", -1},
  };
  return table;
}

}  // namespace kh
