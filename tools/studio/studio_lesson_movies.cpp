/*
 * Copies a lesson's item names into a list, keeping the order itemsOfLesson gives.
 */
#include "tools/studio/studio_lesson_movies.h"

#include "catalogue/item_table.h"

namespace kh::studio {

std::vector<std::string> lessonMovieNames(const kh::Lesson& lesson) {
  std::vector<std::string> out;
  for (const Item* item : itemsOfLesson(lesson)) out.push_back(item->name);
  return out;
}

}  // namespace kh::studio
