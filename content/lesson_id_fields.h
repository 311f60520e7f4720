// The catalogue's lesson-id fields: one integer field per lesson, named
// "<book code>_<n>" ("o_1", "mo_22", "qu_16") and holding its lesson id. They are filled
// once at start-up; the download handlers pass their values.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/field_source.h"

namespace kh {

class LessonIdFields : public FieldSource {
 public:
  // Sets every field from the catalogue.
  void fill();
  bool filled() const { return !ids_.empty(); }
  // The id held by a field, or nullopt before fill() or for a name that is no field.
  std::optional<int> id(const std::string& fieldName) const;

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  std::map<std::string, int> ids_;
};

}  // namespace kh
