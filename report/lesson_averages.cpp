/*
 * Turns the store's grades into one whole-number average per lesson and serves them as named
 * fields. compute fetches a lesson's grades, averages them and overwrites its value in the map.
 * The lookups only read that map, so a later score change stays invisible until compute runs
 * again.
 */
#include "report/lesson_averages.h"

namespace kh {

int LessonAverages::averageOf(const std::vector<std::optional<Grade>>& grades) {
  log_.trace("length=" + std::to_string(grades.size()));
  if (grades.empty()) return 0;
  int sum = 0;
  for (const std::optional<Grade>& grade : grades) {
    sum += grade ? gradeValue(*grade) : 0;
    log_.trace("sum=" + std::to_string(sum));
  }
  // Integer division drops the fraction: values 4, 3 and an unset slot give 7 / 3 = 2. The early
  // return above keeps the divisor from being 0.
  return sum / static_cast<int>(grades.size());
}

std::vector<std::optional<Grade>> LessonAverages::gradesOf(const ReportLesson& lesson, const ScoreStore& store) {
  std::vector<std::optional<Grade>> grades;
  // A stray value in the database names no grade: it can never push an average outside 0 to 4.
  for (int i = 1; i <= lesson.exercises; ++i) grades.push_back(store.gradeOf(lesson.testId(i)));
  return grades;
}

void LessonAverages::compute(const ScoreStore& store) {
  for (const ReportLesson& lesson : uploadOrder()) values_[lesson.averageName()] = averageOf(gradesOf(lesson, store));
}

std::optional<int> LessonAverages::average(const std::string& averageName) const {
  auto it = values_.find(averageName);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> LessonAverages::field(const std::string& name) const {
  if (name.rfind("k_", 0) != 0) return std::nullopt;
  if (auto v = average(name)) return std::to_string(*v);
  // Before the first compute a lesson's field exists but is empty; nullopt is left for names that
  // belong to no lesson.
  for (const ReportLesson& lesson : uploadOrder())
    if (lesson.averageName() == name) return std::string();
  return std::nullopt;
}

void LessonAverages::fieldNames(std::vector<std::string>& out) const {
  for (const ReportLesson& lesson : uploadOrder()) out.push_back(lesson.averageName());
}

}  // namespace kh
