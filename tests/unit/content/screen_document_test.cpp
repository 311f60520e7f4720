// The committed screen document is the studio's output: a change of layout is a change of
// the generator, never a hand edit of assets/screens.json.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ScreenDocument, CommittedFileIsTheGeneratorsOutput) {
  kh::test::TempDir tmp("kh-screens");
  const fs::path out = tmp / "screens.json";
  const std::string cmd = std::string(KAHKESHAN_STUDIO_BIN) + " screens --out " + out.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const fs::path committed = fs::path(KAHKESHAN_FIXTURES).parent_path().parent_path() / "assets" / "screens.json";
  const std::string generated = readWhole(out), stored = readWhole(committed);
  ASSERT_FALSE(generated.empty());
  EXPECT_TRUE(generated == stored) << committed << " differs from `kahkeshan-studio screens`; regenerate it with\n  "
                                   << KAHKESHAN_STUDIO_BIN << " screens --out " << committed.string();
}

}  // namespace
