#include "lessons/grading.h"

namespace kh {

std::optional<std::string> Grading::field(const std::string& name) const {
  if (name == "myresult") return myresult_;
  return std::nullopt;
}

void Grading::fieldNames(std::vector<std::string>& out) const { out.emplace_back("myresult"); }

}  // namespace kh
