#include "tools/studio/studio_lesson_movies.h"

#include <map>

namespace kh::studio {

namespace {

struct Counts {
  int animations = 0;
  int exercises = 0;
  int az = 0;
};

Counts countsFor(const kh::Lesson& l) {
  const std::string_view folder = l.book->folder;
  const int n = l.number;
  if (folder == "qoran") return {(n == 1 || n == 4 || n == 8 || n == 12) ? 2 : 3, 2, 0};
  if (folder == "farsi") {
    static const std::map<int, Counts> table = {
        {1, {2, 3}},  {2, {2, 1}},  {3, {2, 2}},  {4, {2, 1}},  {5, {2, 2}},
        {6, {2, 2}},  {7, {1, 2}},  {10, {2, 2}}, {11, {1, 1}}, {12, {2, 2}},
        {13, {2, 1}}, {14, {2, 2}}, {15, {2, 2}}, {16, {2, 2}}, {17, {2, 2}},
    };
    auto it = table.find(n);
    return it == table.end() ? Counts{} : it->second;
  }
  if (folder == "dikte") return {1, 2, 0};
  if (folder == "olum") {
    static const std::map<int, Counts> table = {
        {1, {1, 0, 0}},  {2, {1, 2, 1}}, {3, {1, 2, 0}},  {4, {1, 1, 2}},  {5, {1, 2, 1}},
        {6, {1, 1, 0}},  {7, {1, 2, 2}}, {8, {1, 2, 1}},  {9, {1, 3, 0}},  {10, {1, 1, 0}},
        {11, {1, 2, 0}}, {12, {1, 3, 2}}, {13, {1, 2, 0}},
    };
    auto it = table.find(n);
    return it == table.end() ? Counts{} : it->second;
  }
  if (folder == "Riazi") {
    static const std::map<int, Counts> table = {
        {1, {5, 24}}, {2, {4, 25}}, {3, {7, 24}}, {4, {4, 22}},
        {5, {4, 28}}, {6, {4, 14}}, {7, {2, 9}},
    };
    auto it = table.find(n);
    return it == table.end() ? Counts{} : it->second;
  }
  if (folder == "ejtemai") return {1, 1, 0};
  return {};
}

}  // namespace

std::vector<std::string> lessonMovieNames(const kh::Lesson& lesson) {
  switch (lesson.kind) {
    case kh::LessonKind::SingleMovie:
    case kh::LessonKind::Poem:
      return {lesson.movieName()};
    case kh::LessonKind::NamedQoran:
      if (lesson.number == 16) return {"vozu_a1"};
      return {"namaz_s_a1", "namaz_s_a2", "namaz_z_a1", "namaz_a_a1", "namaz_a_a2"};
    case kh::LessonKind::LessonFolder:
      break;
  }
  const Counts c = countsFor(lesson);
  const std::string stem = std::string(lesson.book->itemPrefix) + "_f" + std::to_string(lesson.number) + "_";
  std::vector<std::string> out;
  for (int k = 1; k <= c.animations; ++k) out.push_back(stem + "a" + std::to_string(k));
  for (int k = 1; k <= c.exercises; ++k) out.push_back(stem + "i" + std::to_string(k));
  for (int k = 1; k <= c.az; ++k) out.push_back(stem + "az" + std::to_string(k));
  return out;
}

}  // namespace kh::studio
