// The page buttons of the riazi lesson screens: which control stands on which page, the
// handler its tap runs and the way it moves (one position forward or back). The lesson
// screens bind them; the studio lays them out from the same table.
#pragma once
#include <string>
#include <vector>

namespace kh {

struct PageButton {
  std::string screen;   // the lesson's screen label, "p6_5"
  int page;             // the page it stands on, 1..3
  std::string control;  // "bnextt4"
  std::string handler;  // "f4nextt_r1"
  int step;             // +1 to the next page, -1 to the previous one

  // The label of the page it stands on: "p6_5" for page 1, "p6_5_2" for page 2.
  std::string pageLabel() const;
  bool forward() const { return step > 0; }
};

const std::vector<PageButton>& pageButtons();
// The page label of a lesson's page: the screen label itself for page 1, else
// "<label>_<page>".
std::string lessonPageLabel(const std::string& screenLabel, int page);

}  // namespace kh
