// Reading zip archives through libzip: open, entries in archive order, names, directory
// test, and stream-unpacking one entry in chunks. Nothing here trusts the archive: a bad
// or truncated file is an error value, never a crash.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kh {

struct ZipEntry {
  std::uint64_t index = 0;
  std::string name;  // as stored; check it before using it as a path
  bool isDirectory = false;
  bool isSymlink = false;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
};

class ZipReader {
 public:
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;

  // Opens path; on failure returns nullopt and sets error.
  static std::optional<ZipReader> open(const std::string& path, std::string& error);

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Streams one entry's bytes to sink in chunks of at most chunkBytes; a sink returning
  // false stops with an error. Returns false and sets error on any read or CRC failure.
  bool unpack(const ZipEntry& entry, const std::function<bool(const char*, std::size_t)>& sink,
              std::string& error, std::size_t chunkBytes = 64 * 1024);
  // Unpacks one entry to outPath through outPath + ".part" and a rename.
  bool unpackToFile(const ZipEntry& entry, const std::string& outPath, std::string& error);

 private:
  ZipReader() = default;
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::vector<ZipEntry> entries_;
};

// True when name is safe to join below a target folder: relative, no ".." segment, no
// backslash, no drive letter, no NUL, not empty.
bool isSafeEntryName(const std::string& name);

}  // namespace kh
