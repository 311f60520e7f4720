/*
 * Puts the configured runner, when there is one, in front of a command's arguments.
 */
#include "support/target_command.h"

namespace kh::test {

std::vector<std::string> targetCommand(std::vector<std::string> argv) {
  const std::string runner = KAHKESHAN_TARGET_RUNNER;
  if (!runner.empty()) argv.insert(argv.begin(), runner);
  return argv;
}

}  // namespace kh::test
