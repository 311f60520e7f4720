// The built-in item table: every item that opens one movie of a lesson (177 animations,
// 278 exercises, 9 az items on 111 lesson screens) and the 3 poem items of the olum book
// screen, 467 in all. Each row says where the item stands, which movie it opens, the test
// id its grade is stored under, whether the player shows the seek bar, and the star badge
// of an exercise. Pure data; nothing here touches app state or disk.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kh {

struct Lesson;

enum class ItemKind { Animation, Exercise, Az, Poem };

struct Item {
  std::string name;  // control name and movie file name: "o_f2_i1", "vozu_a1"
  ItemKind kind;
  const Lesson* lesson;     // the lesson the item belongs to (a poem's own lesson)
  std::string screenLabel;  // "p5_2", "p6_5_2" (a later riazi page), "PLANET5" for poems
  int page;                 // 1, or 2 and 3 on later riazi pages
  std::string moviePath;    // relative to app storage, without the movie extension
  std::string testId;       // the name for exercises and az items, else ""
  bool seekBar;
  std::string badge;  // "<L>_s<k>" for an exercise, else ""

  // The movie path with the extension, as the player is handed it.
  std::string moviePathWith(const std::string& movieExt) const { return moviePath + movieExt; }
  std::string tapHandlerName() const { return name + "_Clicked"; }
};

// Every item, lesson by lesson in catalogue order; within a lesson animations, then
// exercises, then az items, each by number.
const std::vector<Item>& items();
const Item* findItem(std::string_view name);
// Items of one screen label (one page), in table order.
std::vector<const Item*> itemsOnScreen(std::string_view screenLabel);
// Items of one lesson, every page.
std::vector<const Item*> itemsOfLesson(const Lesson& lesson);
// The page labels of a lesson's screen, page 1 first ("p6_5", "p6_5_2", "p6_5_3"); none
// for a poem, which has no lesson screen.
std::vector<std::string> pageLabelsOf(const Lesson& lesson);
// True when a grade can be stored under this test id (an exercise or az item).
bool isTestId(std::string_view testId);

}  // namespace kh
