// libFuzzer target: any text as the screen document, loaded and placed on a stage.
#include "checks/fuzz_checks.h"
#include "checks/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KH_FUZZ_ABORT_ON("screen_fuzz", kh::fuzz::checkScreenDocument({reinterpret_cast<const char*>(data), size}));
  return 0;
}
