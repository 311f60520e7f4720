// Builders of real zip archives for the reader tests: libzip's writing API for exact
// names and methods, the zip command for what only that tool makes (symbolic links,
// archives without folder entries, streamed entries).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kh::test {

struct ZipSpec {
  std::string name;      // a name ending in '/' becomes a folder entry
  std::string contents;  // ignored for folders
  bool store = false;    // stored instead of deflated
};

// Writes the entries in the given order; returns false with a test failure on error.
bool writeZip(const std::filesystem::path& path, const std::vector<ZipSpec>& entries);

std::string readWhole(const std::filesystem::path& path);
void writeWhole(const std::filesystem::path& path, const std::string& bytes);

// Runs a shell command; returns its exit status.
int run(const std::string& command);

}  // namespace kh::test
