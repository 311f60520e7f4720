// Where the binaries find their data, relative to themselves (nothing of the build tree is
// compiled in): beside the binary in a build tree ("<bindir>/appdir"), or in the installed
// layout ("<prefix>/bin" and "<prefix>/share/kahkeshan/appdir").
#pragma once
#include <filesystem>

namespace kh {

// The running executable's own path (empty when it cannot be told).
std::filesystem::path runningExecutable();
// The application directory for an executable at exe; empty when neither layout holds one.
std::filesystem::path findAppDir(const std::filesystem::path& exe);

}  // namespace kh
