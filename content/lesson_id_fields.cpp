/*
 * Keeps a map from field name to lesson id, filled from the catalogue, and answers lookups by name
 * from it, while the list of names comes straight from the catalogue.
 */
#include "content/lesson_id_fields.h"

#include "catalogue/catalogue.h"

namespace kh {

void LessonIdFields::fill() {
  for (const Lesson& l : lessons()) ids_[l.idField()] = l.id;
}

std::optional<int> LessonIdFields::id(const std::string& fieldName) const {
  auto it = ids_.find(fieldName);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

// A catalogue field gives an empty string until fill() has run and its id in decimal afterwards;
// an unknown name gives nullopt.
std::optional<std::string> LessonIdFields::field(const std::string& name) const {
  if (auto v = id(name)) return std::to_string(*v);
  // Before start-up has filled them the fields exist but hold nothing.
  for (const Lesson& l : lessons())
    if (l.idField() == name) return std::string();
  return std::nullopt;
}

void LessonIdFields::fieldNames(std::vector<std::string>& out) const {
  for (const Lesson& l : lessons()) out.push_back(l.idField());
}

}  // namespace kh
