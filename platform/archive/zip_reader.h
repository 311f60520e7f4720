// Reading zip archives through libzip: open, entries in archive order, names, kinds, and
// stream-unpacking one entry in chunks. Nothing here trusts the archive or the caller:
// sizes, kinds and names come from the archive's own directory, every unpack checks the
// entry's name and kind itself, the directory is checked against caps on open, and no
// entry ever yields more bytes than its directory declares. A bad, truncated or hostile
// file is an error value with a short reason, never a crash.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kh {

// Why an archive, an entry or an unpack was refused.
enum class ZipFault : std::uint8_t {
  none,
  cannotOpen,    // missing, not a zip, truncated (libzip cannot tell these apart)
  inconsistent,  // the directory contradicts itself
  noEntries,
  tooManyEntries,
  tooLarge,      // declared unpacked size above the cap
  ratioTooHigh,  // declared size far beyond what its compressed bytes can honestly hold
  unsafeName,    // absolute, "..", backslash, drive letter, NUL, empty
  symbolicLink,
  notAFile,  // a folder entry asked for bytes
  noSuchEntry,
  readFailed,           // read or CRC error
  longerThanDeclared,   // the data holds more bytes than the directory says
  shorterThanDeclared,  // the data ends before the directory's size
  sinkFailed,           // the caller's sink refused the bytes
  writeFailed,          // disk full, file too large, no permission
  moveFailed,
  unexpectedLayout,  // a required top-level item is missing
  cancelled,
  duplicateName,   // lands where an earlier entry of the archive did
  outsidePackage,  // a top-level item the package is not for
};

// A short, fixed name of a fault for trace lines ("unsafe name", "ratio too high").
const char* toString(ZipFault fault);

struct ZipError {
  ZipFault fault = ZipFault::none;
  std::string reason;  // one log-worthy line naming the archive or entry
  explicit operator bool() const { return fault != ZipFault::none; }
};

// Caps checked against an archive's directory before anything is unpacked. The defaults
// let real lesson packages through (a few hundred MB of movies, pictures and sounds,
// which compress at most a few times over) and stop bombs; a caller may tighten them.
struct ZipLimits {
  std::uint64_t maxEntries = 20000;
  std::uint64_t maxTotalBytes = std::uint64_t{2} << 30;  // sum of declared sizes
  // Entries (and archives) declaring more than this must not exceed maxRatio of
  // declared to compressed bytes. Smaller ones are left alone: text compresses well
  // and the total cap bounds them.
  std::uint64_t ratioFloorBytes = std::uint64_t{1} << 20;
  std::uint64_t maxRatio = 200;
};

inline constexpr std::size_t kZipChunkBytes = 64 * 1024;

struct ZipEntry {
  std::uint64_t index = 0;
  std::string name;  // as stored (a NUL shows as a space); joined to a path only by us
  bool isDirectory = false;
  bool isSymlink = false;
  std::uint64_t size = 0;  // declared unpacked size
  std::uint64_t compressedSize = 0;
  // Set when this entry is never unpacked: unsafeName, symbolicLink or ratioTooHigh.
  ZipFault refusal = ZipFault::none;
  std::string refusalReason;
  // How much smaller the stored bytes are, in percent of the unpacked size (0..100).
  int ratePercent() const;
};

class ZipReader;

// One entry being read. Lives no longer than its reader.
class ZipEntryStream {
 public:
  ~ZipEntryStream();
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&&) noexcept;

  // Reads up to n bytes. Returns how many, 0 at a clean end (every declared byte came,
  // no more, CRC matched), or -1 on failure with error set. The bytes handed out never
  // exceed the declared size.
  std::int64_t read(char* into, std::size_t n, ZipError& error);
  const ZipEntry& entry() const { return *entry_; }
  std::uint64_t position() const { return position_; }

 private:
  friend class ZipReader;
  ZipEntryStream() = default;
  struct File;
  std::unique_ptr<File> file_;
  const ZipEntry* entry_ = nullptr;
  std::uint64_t position_ = 0;
  bool ended_ = false;
};

class ZipReader {
 public:
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;

  // Opens path and checks its directory: entry count, declared total and the archive's
  // overall ratio against limits, every stored name read byte for byte. Each entry's
  // name, kind and ratio are judged here and kept in its refusal. An archive without
  // entries opens; the caller decides whether that is an error.
  static std::optional<ZipReader> open(const std::string& path, ZipError& error, const ZipLimits& limits = {});

  const std::vector<ZipEntry>& entries() const { return entries_; }
  std::uint64_t totalSize() const { return totalSize_; }
  const std::string& path() const { return path_; }
  // The file this reader opened (its device and inode), to tell it apart from a name.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }

  // Opens one file entry for reading by its index. Folders, refused entries and indexes
  // out of range are errors.
  std::optional<ZipEntryStream> openEntry(std::uint64_t index, ZipError& error);

  // Streams one file entry to sink in chunks of at most chunkBytes; a sink returning false
  // stops with sinkFailed. The sink sees at most the declared size, and the call fails when
  // the data is longer or shorter than declared or its CRC does not match (so write to a
  // name that is discarded on failure).
  bool unpack(std::uint64_t index, const std::function<bool(const char*, std::size_t)>& sink, ZipError& error,
              std::size_t chunkBytes = kZipChunkBytes);

 private:
  ZipReader() = default;
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::vector<ZipEntry> entries_;
  std::uint64_t totalSize_ = 0;
  std::string path_;
  std::uint64_t device_ = 0, inode_ = 0;
};

// True when name is safe to join below a target folder: relative, no ".." segment, no
// backslash, no drive letter, no NUL, not empty.
bool isSafeEntryName(const std::string& name);

}  // namespace kh
