// Every test fails when the app meets a wiring defect during it (wiring_defect_check.cpp);
// a test that provokes defects on purpose says how many it expects.
#pragma once
#include <cstdint>

namespace kh::test {

void allowWiringDefects(std::uint64_t count);

}  // namespace kh::test
