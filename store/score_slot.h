// The score slot of an exercise: the name under which the latest grade of its test id is
// kept and shown, the test id followed by "v" ("d_f1_i1" -> "d_f1_i1v"). The one place
// that forms it.
#pragma once
#include <string>
#include <string_view>

namespace kh {

inline std::string scoreSlotName(std::string_view testId) {
  std::string name(testId);
  name += 'v';
  return name;
}

}  // namespace kh
