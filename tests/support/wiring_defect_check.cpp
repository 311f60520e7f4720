// Every test binary fails a test during which the app met a wiring defect (a control or a
// handler bound by a name that does not exist): a dead button is never silent.
#include <gtest/gtest.h>

#include "platform/base/defects.h"
#include "support/wiring_defects.h"

namespace kh::test {

namespace {
std::uint64_t gAllowed = 0;

class WiringDefectCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = wiringDefectCount();
    gAllowed = 0;
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_EQ(wiringDefectCount() - before_, gAllowed) << "wiring defect: " << lastWiringDefect();
  }
  std::uint64_t before_ = 0;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new WiringDefectCheck);
  return true;
}();
}  // namespace

void allowWiringDefects(std::uint64_t count) { gAllowed = count; }

}  // namespace kh::test
