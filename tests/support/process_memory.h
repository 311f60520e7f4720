// The process's own memory as Linux reports it, for the benchmarks' peak-memory figures.
#pragma once
#include <string>

namespace kh::test {

// A field of /proc/self/status in KiB (VmRSS, VmHWM); -1 when it cannot be read.
long statusKiB(const std::string& field);
// Resets VmHWM to the current resident size (Linux 4.0 and later).
bool resetPeakMemory();

}  // namespace kh::test
