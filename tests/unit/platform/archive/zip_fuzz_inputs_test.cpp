// The zip and install fuzz targets' kept inputs (the zip corpus, hostile archives among
// them, and every regression), replayed through their checks: the reader on its own, and
// the install under every combination of its options into a folder beside one that must
// stay untouched.
#include <gtest/gtest.h>

#include "fuzz/checks/fuzz_checks.h"
#include "support/fuzz_inputs.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

TEST(ZipFuzzInputs, TheReaderHoldsOnEveryKeptInput) {
  test::TempDir scratch("zipfuzz");
  const auto inputs = test::fuzzInputs("zip");
  EXPECT_GE(inputs.size(), 10u);
  for (const auto& in : inputs) EXPECT_EQ(fuzz::checkZip(in.bytes, scratch.path()), "") << in.file;
}

TEST(ZipFuzzInputs, TheInstallHoldsOnEveryKeptInputUnderEveryOption) {
  test::TempDir scratch("installfuzz");
  const auto inputs = test::fuzzInputs("install", {"zip"});
  EXPECT_GE(inputs.size(), 14u);
  for (const auto& in : inputs) {
    EXPECT_EQ(fuzz::checkInstallInput(in.bytes, scratch.path()), "") << in.file;
    for (unsigned variant = 0; variant < 16; ++variant)
      EXPECT_EQ(fuzz::checkInstall(in.bytes, scratch.path(), variant), "") << in.file << ", options " << variant;
    // The input read as entries, made into an archive, under every option too.
    const std::string built = fuzz::archiveFromRecords(in.bytes, scratch.path() / "built.zip");
    for (unsigned variant = 0; !built.empty() && variant < 16; ++variant)
      EXPECT_EQ(fuzz::checkInstall(built, scratch.path(), variant), "")
          << in.file << " as entries, options " << variant;
  }
}

}  // namespace
}  // namespace kh
