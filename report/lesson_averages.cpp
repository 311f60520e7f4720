#include "report/lesson_averages.h"

namespace kh {

namespace {

// A score's value; an unset slot, the empty text and anything that is no score count 0, so
// a stray value in the database can never push an average outside 0 to 4.
int scoreValue(const std::string* score) {
  if (!score || score->size() != 1) return 0;
  const char c = (*score)[0];
  return c >= '1' && c <= '4' ? c - '0' : 0;
}

}  // namespace

int LessonAverages::mid(const std::vector<const std::string*>& values) {
  log_.trace("length=" + std::to_string(values.size()));
  if (values.empty()) return 0;
  int sum = 0;
  for (const std::string* v : values) {
    sum += scoreValue(v);
    log_.trace("sum=" + std::to_string(sum));
  }
  return sum / static_cast<int>(values.size());
}

void LessonAverages::compute(const ScoreStore& store) {
  for (const ReportLesson& lesson : uploadOrder()) {
    std::vector<const std::string*> slots;
    for (int i = 1; i <= lesson.exercises; ++i) slots.push_back(store.slot(lesson.slotName(i)));
    values_[lesson.averageName()] = mid(slots);
  }
}

std::optional<int> LessonAverages::average(const std::string& averageName) const {
  auto it = values_.find(averageName);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> LessonAverages::field(const std::string& name) const {
  if (name.rfind("k_", 0) != 0) return std::nullopt;
  if (auto v = average(name)) return std::to_string(*v);
  for (const ReportLesson& lesson : uploadOrder())
    if (lesson.averageName() == name) return std::string();
  return std::nullopt;
}

void LessonAverages::fieldNames(std::vector<std::string>& out) const {
  for (const ReportLesson& lesson : uploadOrder()) out.push_back(lesson.averageName());
}

}  // namespace kh
