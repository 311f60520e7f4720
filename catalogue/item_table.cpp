/*
 * Expands the catalogue's lessons into one flat vector of items and answers lookups on it. The
 * first call of items() sends each lesson through addLesson, which has fixed paths for poems,
 * named lessons and single movies and otherwise numbers the items up to the counts from countsFor.
 * The vector is const once built, so the Item pointers handed out and the name views that key
 * byName() stay valid. Items hold the address of their lesson, and itemsOfLesson compares
 * addresses, so a copied Lesson matches nothing.
 */
#include "catalogue/item_table.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "catalogue/catalogue.h"
#include "catalogue/page_buttons.h"

namespace kh {

namespace {

// How many items of each kind a lesson of a lesson-folder book has.
struct Counts {
  int animations = 0;
  int exercises = 0;
  int az = 0;
};

Counts countsFor(const Lesson& l) {
  const std::string_view folder = l.book->folder;
  const int n = l.number;
  // This folder and the next two give counts for any lesson number. The table-driven folders below
  // give zero items for a number without a row, such as farsi lesson 8.
  if (folder == "qoran") return {(n == 1 || n == 4 || n == 8 || n == 12) ? 2 : 3, 2, 0};
  if (folder == "dikte") return {1, 2, 0};
  if (folder == "ejtemai") return {1, 1, 0};
  static const std::map<int, Counts> farsi = {
      {1, {2, 3}},  {2, {2, 1}},  {3, {2, 2}},  {4, {2, 1}},  {5, {2, 2}},  {6, {2, 2}},  {7, {1, 2}},  {10, {2, 2}},
      {11, {1, 1}}, {12, {2, 2}}, {13, {2, 1}}, {14, {2, 2}}, {15, {2, 2}}, {16, {2, 2}}, {17, {2, 2}},
  };
  static const std::map<int, Counts> olum = {
      {1, {1, 0, 0}},  {2, {1, 2, 1}},  {3, {1, 2, 0}},  {4, {1, 1, 2}}, {5, {1, 2, 1}},
      {6, {1, 1, 0}},  {7, {1, 2, 2}},  {8, {1, 2, 1}},  {9, {1, 3, 0}}, {10, {1, 1, 0}},
      {11, {1, 2, 0}}, {12, {1, 3, 2}}, {13, {1, 2, 0}},
  };
  static const std::map<int, Counts> riazi = {
      {1, {5, 24}}, {2, {4, 25}}, {3, {7, 24}}, {4, {4, 22}}, {5, {4, 28}}, {6, {4, 14}}, {7, {2, 9}},
  };
  const std::map<int, Counts>* table = folder == "farsi"   ? &farsi
                                       : folder == "olum"  ? &olum
                                       : folder == "Riazi" ? &riazi
                                                           : nullptr;
  if (!table) return {};
  auto it = table->find(n);
  return it == table->end() ? Counts{} : it->second;
}

// The first exercise of each later page of a riazi lesson: {page 2, page 3} (0: none).
std::pair<int, int> riaziPageStarts(int lesson) {
  static const std::map<int, std::pair<int, int>> starts = {
      {1, {11, 0}}, {2, {11, 0}}, {3, {11, 0}}, {4, {9, 0}}, {5, {9, 19}}, {6, {8, 0}}, {7, {0, 0}},
  };
  auto it = starts.find(lesson);
  return it == starts.end() ? std::pair<int, int>{0, 0} : it->second;
}

// The third page is tested first because its exercises also pass the test for the second. Lesson 5
// starts its pages at 9 and 19: exercise 8 is on page 1, 18 on page 2 and 19 on page 3. A start of
// 0 switches that page off.
int riaziPage(int lesson, int exercise) {
  auto [second, third] = riaziPageStarts(lesson);
  if (third && exercise >= third) return 3;
  if (second && exercise >= second) return 2;
  return 1;
}

bool animationSeekBar(const Lesson& l, int k) {
  const std::string_view folder = l.book->folder;
  if (folder == "dikte" || folder == "littlefox") return false;
  // Lesson 1 has two animations and its second gets the bar. Lessons 4, 8 and 12 also have two but
  // get none, since elsewhere only the third has it.
  if (folder == "qoran") return (l.number == 1 && k == 2) || k == 3;
  return true;  // olum, ejtemai, farsi, Riazi, sher
}

// The folder below app storage that holds a lesson's movies.
std::string movieFolder(const Lesson& l) {
  const std::string root = std::string(kContentRoot) + std::string(l.book->folder);
  switch (l.kind) {
    case LessonKind::LessonFolder:
    case LessonKind::NamedQoran:
      return root + "/" + l.lessonFolderName();
    case LessonKind::SingleMovie:
      return root;
    case LessonKind::Poem:
      // A poem's package folder lies directly below the content root, not inside the book's
      // folder.
      return std::string(kContentRoot) + l.packageFolder();
  }
  return root;
}

void addLesson(const Lesson& l, std::vector<Item>& out) {
  const std::string folder = movieFolder(l);
  auto add = [&](std::string name, ItemKind kind, std::string label, int page, std::string testId, bool seek,
                 std::string badge) {
    // The path must be built before push_back, whose initialisers run left to right and move name
    // away first.
    std::string path = folder + "/" + name;
    out.push_back({std::move(name), kind, &l, std::move(label), page, std::move(path), std::move(testId), seek,
                   std::move(badge)});
  };
  if (l.kind == LessonKind::Poem) {
    add(l.movieName(), ItemKind::Poem, l.book->screenLabel(), 1, "", false, "");
    return;
  }
  // Poems have returned above; they have no lesson screen label, so this dereference would be
  // invalid for them.
  const std::string label = *l.screenLabel();
  if (l.kind == LessonKind::NamedQoran) {
    const std::vector<std::string> names =
        l.number == 16 ? std::vector<std::string>{"vozu_a1"}
                       : std::vector<std::string>{"namaz_s_a1", "namaz_s_a2", "namaz_z_a1", "namaz_a_a1", "namaz_a_a2"};
    for (const auto& n : names) add(n, ItemKind::Animation, label, 1, "", true, "");
    return;
  }
  if (l.kind == LessonKind::SingleMovie) {
    add(l.movieName(), ItemKind::Animation, label, 1, "", animationSeekBar(l, 1), "");
    return;
  }
  const Counts c = countsFor(l);
  const std::string stem = std::string(l.book->itemPrefix) + "_f" + std::to_string(l.number) + "_";
  const bool riazi = l.book->folder == "Riazi";
  for (int k = 1; k <= c.animations; ++k)
    add(stem + "a" + std::to_string(k), ItemKind::Animation, label, 1, "", animationSeekBar(l, k), "");
  for (int k = 1; k <= c.exercises; ++k) {
    // Exercise 19 of riazi lesson 5 gets page 3 here and so the label "p6_5_3"; animations and az
    // items stay on page 1.
    const int page = riazi ? riaziPage(l.number, k) : 1;
    std::string name = stem + "i" + std::to_string(k);
    add(name, ItemKind::Exercise, lessonPageLabel(label, page), page, name, false, stem + "s" + std::to_string(k));
  }
  for (int k = 1; k <= c.az; ++k) {
    std::string name = stem + "az" + std::to_string(k);
    add(name, ItemKind::Az, label, 1, name, false, "");
  }
}

std::vector<Item> makeItems() {
  std::vector<Item> out;
  out.reserve(467);
  for (const Lesson& l : lessons()) addLesson(l, out);
  return out;
}

// The keys are views into the strings of items(), not copies. The first call builds the index, and
// items() is complete before it, so the strings also outlive the index at exit. If two items
// shared a name, emplace would keep the earlier one.
const std::unordered_map<std::string_view, const Item*>& byName() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Item*> m;
    for (const Item& i : items()) m.emplace(i.name, &i);
    return m;
  }();
  return index;
}

}  // namespace

const std::vector<Item>& items() {
  static const std::vector<Item> all = makeItems();
  return all;
}

const Item* findItem(std::string_view name) {
  auto it = byName().find(name);
  return it == byName().end() ? nullptr : it->second;
}

// Labels are compared whole: "p6_5" gives the first page only, without the exercises on "p6_5_2".
std::vector<const Item*> itemsOnScreen(std::string_view screenLabel) {
  std::vector<const Item*> out;
  for (const Item& i : items())
    if (i.screenLabel == screenLabel) out.push_back(&i);
  return out;
}

std::vector<const Item*> itemsOfLesson(const Lesson& lesson) {
  std::vector<const Item*> out;
  for (const Item& i : items())
    if (i.lesson == &lesson) out.push_back(&i);
  return out;
}

std::vector<std::string> pageLabelsOf(const Lesson& lesson) {
  const auto label = lesson.screenLabel();
  if (!label) return {};
  // Starting at 1 gives a lesson without items its one page label.
  int pages = 1;
  for (const Item* i : itemsOfLesson(lesson)) pages = std::max(pages, i->page);
  std::vector<std::string> out;
  for (int page = 1; page <= pages; ++page) out.push_back(lessonPageLabel(*label, page));
  return out;
}

bool isTestId(std::string_view testId) {
  const Item* i = findItem(testId);
  return i && !i->testId.empty();
}

}  // namespace kh
