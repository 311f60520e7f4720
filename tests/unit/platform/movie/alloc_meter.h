// Counts the bytes held through operator new in this test binary, so a test can check how
// much a piece of work took at its peak.
#pragma once
#include <cstddef>

namespace kh::test {

class AllocMeter {
 public:
  AllocMeter();  // starts measuring from the bytes held now
  // Most bytes held at once since the start, above what was held at the start.
  std::size_t peakAbove() const;

 private:
  std::size_t base_;
};

}  // namespace kh::test
