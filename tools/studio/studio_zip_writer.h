// Writing deterministic zip packages: fixed times and modes, deflated files, entries in
// the order given. Used by the package and sample-content commands.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kh::studio {

struct ZipWriteEntry {
  std::string name;   // relative, '/'-separated; a name ending in '/' is a folder entry
  std::string bytes;  // file contents; empty for folders
};

// Writes the archive to out + ".part" and renames it to out; on failure nothing is left.
bool writeZipFile(const std::filesystem::path& out, const std::vector<ZipWriteEntry>& entries, std::string& error);

// Reads a folder tree into entries named relative to dir: each folder's children sorted
// by name, every folder as an entry before its contents. Symbolic links are refused.
bool collectFolder(const std::filesystem::path& dir, std::vector<ZipWriteEntry>& entries, std::string& error);

}  // namespace kh::studio
