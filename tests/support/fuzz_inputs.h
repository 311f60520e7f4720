// The kept inputs of a fuzz target (tests/fuzz/<target>/corpus and regressions/), for the
// unit tests that replay them through the target's check (tests/fuzz/checks/).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

struct FuzzInput {
  std::filesystem::path file;
  std::string bytes;
};

// Every file of the target's corpus and regressions folders (READMEs aside), in name order;
// corpusOf names another target whose corpus is shared (the install target uses zip's).
std::vector<FuzzInput> fuzzInputs(const std::string& target, const std::string& corpusOf = {});

}  // namespace kh::test
