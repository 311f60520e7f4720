// libFuzzer target: any bytes as a zip archive to the reader and the walk of its stored
// central-directory names.
#include "checks/fuzz_checks.h"
#include "checks/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path scratch = kh::fuzz::scratchFolder("zip");
  KH_FUZZ_ABORT_ON("zip_fuzz", kh::fuzz::checkZip({reinterpret_cast<const char*>(data), size}, scratch));
  return 0;
}
