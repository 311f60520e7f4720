// libFuzzer target: any text as the display font's glyph table.
#include "checks/fuzz_checks.h"
#include "checks/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KH_FUZZ_ABORT_ON("glyph_fuzz", kh::fuzz::checkGlyphTable({reinterpret_cast<const char*>(data), size}));
  return 0;
}
