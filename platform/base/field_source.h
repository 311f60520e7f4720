// A subsystem's named fields, readable as text by name (tests, the scenario runner and
// `kahkeshan --names`). Each subsystem answers only for the fields it owns.
#pragma once
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kh {

class FieldSource {
 public:
  virtual ~FieldSource() = default;
  // The field's value as text, "" for a known but unset field; nullopt when this source
  // owns no field of that name.
  virtual std::optional<std::string> field(const std::string& name) const = 0;
  // Every name this source answers to.
  virtual void fieldNames(std::vector<std::string>& out) const = 0;
};

// A number as a field shows it: whole values without a fraction ("4", "-90"), others
// with up to ten significant digits.
inline std::string fieldNumber(double v) {
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::ostringstream ss;
  ss.precision(10);
  ss << v;
  return ss.str();
}

}  // namespace kh
