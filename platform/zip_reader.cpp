// libzip behind the ZipReader interface. Every libzip return value is checked; the
// archive's own sizes are only trusted as an upper bound on what is read.
#include "platform/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kh {

namespace {

// For calls that hand back a bare libzip code instead of leaving the error on an archive. The text
// is copied into a string before zip_error_fini, which frees the buffer zip_error_strerror may
// have built it in.
std::string errorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

// Reads the error stored in the archive itself, so call it before another libzip call on za can
// replace that error and before the archive is discarded.
std::string archiveError(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

}  // namespace

// Owns the zip_t, and is defined here so that the header needs no libzip type.
struct ZipReader::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    // Read-only archives are discarded: zip_close would try to write changes back.
    if (archive) zip_discard(archive);
  }
};

// Defaulted here, where Handle is complete: unique_ptr cannot delete an incomplete type, so these
// would not compile in the header.
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

std::optional<ZipReader> ZipReader::open(const std::string& path, std::string& error) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    error = "cannot open " + path + ": " + errorText(code);
    return std::nullopt;
  }
  // From here reader owns za, so the early returns below discard the archive. Their error text is
  // built first, while za is still alive.
  ZipReader reader;
  reader.handle_ = std::make_unique<Handle>();
  reader.handle_->archive = za;

  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) {
    error = "cannot list " + path + ": " + archiveError(za);
    return std::nullopt;
  }
  reader.entries_.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
      error = "cannot read entry " + std::to_string(i) + " of " + path + ": " + archiveError(za);
      return std::nullopt;
    }
    ZipEntry e;
    // The index equals the entry's position in entries_, which unpack relies on to look it up
    // again.
    e.index = i;
    e.name = st.name;
    e.isDirectory = !e.name.empty() && e.name.back() == '/';
    // An unreported size becomes 0, so unpack then accepts the entry only if it yields no bytes.
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, octal
      // 120777, a link. Entries from other systems keep isSymlink false.
      const auto mode = static_cast<mode_t>(attributes >> 16);
      e.isSymlink = S_ISLNK(mode);
    }
    reader.entries_.push_back(std::move(e));
  }
  return reader;
}

bool ZipReader::unpack(const ZipEntry& entry,
                       const std::function<bool(const char*, std::size_t)>& sink,
                       std::string& error, std::size_t chunkBytes) {
  if (!handle_ || !handle_->archive) {
    error = "archive is not open";
    return false;
  }
  // The entry is the caller's copy and may come from another archive, so index and name must both
  // match. The bounds test has to come first.
  if (entry.index >= entries_.size() || entries_[entry.index].name != entry.name) {
    error = "entry " + entry.name + " is not in this archive";
    return false;
  }
  if (entry.isDirectory) {
    error = "entry " + entry.name + " is a directory";
    return false;
  }
  // An empty buffer would make zip_fread return 0, which the loop takes for the end of the entry.
  if (chunkBytes == 0) chunkBytes = 64 * 1024;
  zip_t* za = handle_->archive;
  zip_file_t* file = zip_fopen_index(za, entry.index, 0);
  if (!file) {
    error = "cannot open entry " + entry.name + ": " + archiveError(za);
    return false;
  }
  std::vector<char> buffer(chunkBytes);
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
    if (got < 0) {
      // A CRC mismatch shows up here, on the read that reaches the end of the entry.
      error = "cannot read entry " + entry.name + ": " + zip_error_strerror(zip_file_get_error(file));
      ok = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // Tested before the sink sees the chunk, so the sink gets at most entry.size bytes. With size
    // 100 and chunks of 64, the first is delivered and the second, making 128, is refused.
    if (total > entry.size) {
      error = "entry " + entry.name + " holds more bytes than its stated size";
      ok = false;
      break;
    }
    if (!sink(buffer.data(), static_cast<std::size_t>(got))) {
      error = "cannot store entry " + entry.name;
      ok = false;
      break;
    }
  }
  if (ok && total != entry.size) {
    error = "entry " + entry.name + " ended after " + std::to_string(total) + " of " +
            std::to_string(entry.size) + " bytes";
    ok = false;
  }
  // Reached on every way out of the loop. The result counts only while ok holds, so an earlier
  // error is not overwritten.
  const int closed = zip_fclose(file);
  if (ok && closed != 0) {
    error = "cannot finish entry " + entry.name + ": " + errorText(closed);
    ok = false;
  }
  return ok;
}

bool ZipReader::unpackToFile(const ZipEntry& entry, const std::string& outPath,
                             std::string& error) {
  namespace fs = std::filesystem;
  // A link's stored bytes are its target path, so unpacking it would leave a plain file holding
  // that path.
  if (entry.isSymlink) {
    error = "entry " + entry.name + " is a symbolic link";
    return false;
  }
  std::error_code ec;
  const fs::path target(outPath);
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      error = "cannot create folder " + target.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  // Writing beside the target leaves an existing file untouched until the new one is complete.
  const std::string partPath = outPath + ".part";
  std::FILE* out = std::fopen(partPath.c_str(), "wb");
  if (!out) {
    error = "cannot write " + partPath;
    return false;
  }
  // A short fwrite makes the sink return false, which ends unpack. A directory entry is refused in
  // there too, after the part file was created, so the removal below covers it.
  bool ok = unpack(
      entry, [out](const char* data, std::size_t n) { return std::fwrite(data, 1, n, out) == n; },
      error);
  // Closing flushes, so a full disk may only show here.
  if (std::fclose(out) != 0 && ok) {
    error = "cannot finish writing " + partPath;
    ok = false;
  }
  if (ok) {
    fs::rename(partPath, target, ec);
    if (ec) {
      error = "cannot move " + partPath + " into place: " + ec.message();
      ok = false;
    }
  }
  // The removal's own outcome is ignored, so error still describes the first failure.
  if (!ok) fs::remove(partPath, ec);
  return ok;
}

bool isSafeEntryName(const std::string& name) {
  if (name.empty()) return false;
  if (name.front() == '/') return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name.find('\\') != std::string::npos) return false;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    return false;
  // Compares whole segments: "a/../b" is refused at its second one, while "a..b" passes. After a
  // trailing slash start equals the size, still a valid position for compare; the next step ends
  // the loop.
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kh
