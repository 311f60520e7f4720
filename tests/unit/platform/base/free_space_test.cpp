// The free-space check: the margin is max(16 MiB, 10 %), and bytes fit when they and their
// margin are at most the free space of the file system holding the path (a real small
// tmpfs here, root only), also for a path whose folders do not exist yet.
#include "platform/base/free_space.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/isolation.h"
#include "support/temp_dir.h"

namespace kh::test {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(FreeSpace, TheMarginIsSixteenMebibytesOrATenth) {
  const struct {
    std::uint64_t bytes, margin;
  } cases[] = {
      {0, 16 * kMiB},
      {100 * kMiB, 16 * kMiB},
      {160 * kMiB, 16 * kMiB},
      {170 * kMiB, 17 * kMiB},
      {1024 * kMiB, 1024 * kMiB / 10},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max() / 10},
  };
  for (const auto& c : cases) EXPECT_EQ(freeSpaceMargin(c.bytes), c.margin) << c.bytes;
}

TEST(FreeSpace, BytesFitWhenTheyAndTheirMarginAreFree) {
  TempDir tmp("kh-space");
  SmallFilesystem small(tmp / "small", 64 * kMiB);
  if (!small.ok()) GTEST_SKIP() << small.why();
  const auto free = freeBytes(tmp / "small");
  ASSERT_TRUE(free);
  ASSERT_GT(*free, 60 * kMiB);
  ASSERT_LE(*free, 64 * kMiB);
  const std::uint64_t most = *free - 16 * kMiB;  // what fits with the smallest margin
  const struct {
    std::uint64_t bytes;
    bool fits;
  } cases[] = {{0, true}, {most, true}, {most + 1, false}, {std::numeric_limits<std::uint64_t>::max(), false}};
  for (const char* where : {"small", "small/not/made/yet"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(where) + ", " + std::to_string(c.bytes) + " bytes");
      const std::string why = lackOfSpace(tmp / where, c.bytes, "the package f1.zip");
      EXPECT_EQ(why.empty(), c.fits) << why;
      if (!c.fits) EXPECT_EQ(why.rfind("not enough free space for the package f1.zip: ", 0), 0u) << why;
    }
  }
}

}  // namespace
}  // namespace kh::test
