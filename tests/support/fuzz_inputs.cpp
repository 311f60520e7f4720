#include "support/fuzz_inputs.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kh::test {

std::vector<FuzzInput> fuzzInputs(const std::string& target, const std::vector<std::string>& sharedCorpora) {
  const std::filesystem::path root = std::filesystem::path(KAHKESHAN_SOURCE_DIR) / "tests/fuzz";
  std::vector<std::filesystem::path> dirs = {root / target / "corpus", root / target / "regressions"};
  for (const auto& other : sharedCorpora) dirs.push_back(root / other / "corpus");
  std::vector<FuzzInput> out;
  for (const auto& dir : dirs) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file() || it->path().filename() == "README") continue;
      std::ifstream in(it->path(), std::ios::binary);
      out.push_back({it->path(), std::string((std::istreambuf_iterator<char>(in)), {})});
    }
  }
  std::sort(out.begin(), out.end(), [](const FuzzInput& a, const FuzzInput& b) { return a.file < b.file; });
  return out;
}

}  // namespace kh::test
