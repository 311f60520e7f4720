// Runs a program (looked up on the PATH) to its end, its standard input empty and its
// output and errors appended to files; the exit status, or -1 when it did not start or
// did not exit normally.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

int runCommand(const std::vector<std::string>& argv, const std::filesystem::path& out,
               const std::filesystem::path& err);

// A command's exit status (as runCommand gives it) and what it wrote.
struct CommandResult {
  int status = -1;
  std::string out, err;
};
// runCommand with its output and errors read back.
CommandResult runProgram(const std::vector<std::string>& argv);

}  // namespace kh::test
