/*
 * Makes Persian titles from a lesson's or item's kind, its number and the digits ending its name.
 * Lesson names and poem items go through the same helper, so a poem reads alike in both places.
 * Nothing is cached; lessonTitle needs the lesson's book pointer set, and itemTitle needs the
 * item's lesson for poems and animations.
 */
#include "tools/studio/studio_item_titles.h"

#include <cctype>
#include <string_view>

#include "tools/studio/whole_number.h"

namespace kh::studio {

namespace {

// The running number at the end of an item's name ("o_f2_i12" -> 12).
int trailingNumber(const std::string& name) {
  // The cast keeps bytes above 127 from reaching isdigit as negative values, which would be
  // undefined.
  std::size_t at = name.size();
  while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
  return wholeNumber(std::string_view(name).substr(at)).value_or(1);
}

// The named qoran lessons and the poems by their names.
std::string namedLesson(const Lesson& l) {
  if (l.kind == LessonKind::NamedQoran) return l.number == 16 ? "وضو" : "نماز";
  return "شعر " + persianDigits(trailingNumber(l.movieName()));
}

}  // namespace

std::string persianDigits(int n) {
  static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string out;
  for (char c : std::to_string(n)) out += c == '-' ? "-" : digits[c - '0'];
  return out;
}

std::string lessonName(const Lesson& l) {
  if (l.kind == LessonKind::NamedQoran || l.kind == LessonKind::Poem) return namedLesson(l);
  return "درس " + persianDigits(l.number);
}

std::string lessonTitle(const Lesson& l) { return std::string(bookTitle(*l.book)) + " - " + lessonName(l); }

std::string itemTitle(const Item& item) {
  const int k = trailingNumber(item.name);
  switch (item.kind) {
    case ItemKind::Exercise:
      return "تمرین " + persianDigits(k);
    case ItemKind::Az:
      return "آزمایش " + persianDigits(k);
    case ItemKind::Poem:
      return namedLesson(*item.lesson);
    case ItemKind::Animation:
      break;
  }
  if (item.lesson->kind == LessonKind::NamedQoran) {
    if (item.lesson->number == 16) return "وضو";
    // The five namaz movies, numbered in their order on the page.
    int n = 0;
    // Items are matched by address, so the caller must pass the table's own object, not a copy; a
    // match on the third pointer gives n = 3.
    for (const Item* i : itemsOfLesson(*item.lesson)) {
      ++n;
      if (i == &item) break;
    }
    return "نماز " + persianDigits(n);
  }
  return "پویانمایی " + persianDigits(k);
}

}  // namespace kh::studio
