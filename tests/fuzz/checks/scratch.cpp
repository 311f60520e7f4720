#include <unistd.h>

#include <system_error>

#include "fuzz_checks.h"

namespace kh::fuzz {

std::filesystem::path scratchFolder(const char* target) {
  std::error_code ec;
  // A memory file system where there is one: the install target writes on every input.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path(ec);
  const std::filesystem::path dir = base / ("kh-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace kh::fuzz
