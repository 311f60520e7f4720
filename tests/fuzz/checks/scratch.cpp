#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "fuzz_checks.h"

namespace kh::fuzz {

namespace {

std::vector<std::filesystem::path>& made() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

void removeMade() {
  std::error_code ec;
  for (const auto& dir : made()) std::filesystem::remove_all(dir, ec);
}

}  // namespace

std::filesystem::path scratchFolder(const char* target) {
  std::error_code ec;
  // The folder run.sh gives (and removes: libFuzzer may end without running exit
  // handlers), else a memory file system where there is one: the install target writes on
  // every input.
  const char* given = std::getenv("KH_FUZZ_SCRATCH");
  std::filesystem::path base = given && *given ? std::filesystem::path(given)
                               : std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path(ec);
  const std::filesystem::path dir = base / ("kh-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(removeMade); });
  made().push_back(dir);
  return dir;
}

}  // namespace kh::fuzz
