/*
 * Locates the application directory from the executable's path, trying the build-tree place before
 * the installed one.
 */
#include "platform/base/install_layout.h"

#include <system_error>

namespace kh {

namespace fs = std::filesystem;

fs::path runningExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path findAppDir(const fs::path& exe) {
  if (exe.empty()) return {};
  const fs::path bin = exe.parent_path();
  // The application directory always holds the screen document.
  for (const fs::path& candidate : {bin / "appdir", bin / ".." / "share" / "kahkeshan" / "appdir"}) {
    std::error_code ec;
    // Resolves the ".." of the second candidate, so the caller gets a normalized path.
    if (fs::exists(candidate / "assets" / "screens.json", ec)) return fs::weakly_canonical(candidate, ec);
  }
  return {};
}

}  // namespace kh
