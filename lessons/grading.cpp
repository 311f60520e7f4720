#include "lessons/grading.h"

namespace kh {

int starframe(const std::string& score) {
  if (score == "4") return 5;
  if (score == "3") return 4;
  if (score == "2") return 3;
  if (score == "1") return 2;
  return 1;
}

std::optional<std::string> Grading::field(const std::string& name) const {
  if (name == "myresult") return myresult_;
  return std::nullopt;
}

void Grading::fieldNames(std::vector<std::string>& out) const { out.emplace_back("myresult"); }

}  // namespace kh
