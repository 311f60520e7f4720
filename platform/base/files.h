// Files of the app: the read-only application directory (shipped database, default
// banner, assets) and the private app-storage directory, both set at start. Writes go to
// a temporary name, are flushed and renamed into place, so a cut write never leaves a
// broken file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kh {

struct AppPaths {
  std::filesystem::path appDir;   // shipped, read-only
  std::filesystem::path storage;  // app storage
  std::filesystem::path assets() const { return appDir / "assets"; }
};

namespace files {
bool exists(const std::filesystem::path& p);
bool isDirectory(const std::filesystem::path& p);
// The whole of a file; a file of more than maxBytes is an error, found before any byte of it
// is read.
std::optional<std::string> readAll(const std::filesystem::path& p, std::string& error,
                                   std::uint64_t maxBytes = UINT64_MAX);
// Writes data to a part file of its own beside p (creating parents), flushes it to the
// device and renames it to p; p is never left half written and no link is followed.
bool writeAtomic(const std::filesystem::path& p, const std::string& data, std::string& error);
// Copies from to `to` through a temporary name; `to` is never left half written.
bool copyAtomic(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);
bool makeDirs(const std::filesystem::path& p, std::string& error);
// Removes a file or a folder tree; a missing path is not an error.
bool removeAll(const std::filesystem::path& p, std::string& error);
}  // namespace files

}  // namespace kh
