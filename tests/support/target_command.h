// The command line that starts one of the build's own binaries (the app, a test binary) as
// a child process: as it is in a native build; behind the emulator's runner in a cross
// build, where the machine cannot start an arm64 binary by itself.
#pragma once
#include <string>
#include <vector>

namespace kh::test {

std::vector<std::string> targetCommand(std::vector<std::string> argv);

}  // namespace kh::test
