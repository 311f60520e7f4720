// libFuzzer target: any bytes as a package, installed into a temporary folder beside an
// outside folder that must stay untouched. The options come from the input's length, so
// every input is tried under one of them and the corpus covers them all.
#include "checks/fuzz_checks.h"
#include "checks/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path scratch = kh::fuzz::scratchFolder("install");
  KH_FUZZ_ABORT_ON("install_fuzz", kh::fuzz::checkInstall({reinterpret_cast<const char*>(data), size}, scratch,
                                                          static_cast<unsigned>(size % 16)));
  return 0;
}
