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

// Every file of the target's corpus and regressions folders (READMEs aside), and of the
// corpora of the targets it shares seeds with (the install target uses zip's), in name order.
std::vector<FuzzInput> fuzzInputs(const std::string& target, const std::vector<std::string>& sharedCorpora = {});

}  // namespace kh::test
