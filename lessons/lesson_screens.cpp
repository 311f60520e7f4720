#include "lessons/lesson_screens.h"

#include "lessons/item_table.h"

namespace kh {

std::optional<std::string> LessonScreens::field(const std::string& name) const {
  if (name.size() < 2 || name.back() != 'v') return std::nullopt;
  if (!isTestId(std::string_view(name).substr(0, name.size() - 1))) return std::nullopt;
  const std::string* score = store_.slot(name);
  return score ? *score : std::string();
}

void LessonScreens::fieldNames(std::vector<std::string>& out) const {
  for (const Item& i : items())
    if (!i.testId.empty()) out.push_back(i.testId + "v");
}

}  // namespace kh
