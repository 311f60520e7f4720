// libFuzzer target: any bytes as a package, installed into a temporary folder beside an
// outside folder that must stay untouched, as zip bytes and as a list of entries made into
// a real archive (tests/fuzz/checks/fuzz_checks.h, checkInstallInput).
#include "checks/fuzz_checks.h"
#include "checks/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path scratch = kh::fuzz::scratchFolder("install");
  KH_FUZZ_ABORT_ON("install_fuzz", kh::fuzz::checkInstallInput({reinterpret_cast<const char*>(data), size}, scratch));
  return 0;
}
