#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "fuzz_checks.h"
#include "platform/archive/zip_central_names.h"
#include "platform/archive/zip_reader.h"

namespace kh::fuzz {

namespace {

bool writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::uint64_t le(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The raw walk on its own, also where libzip refuses the archive: with the entry count of
// the last end record in the bytes, and a matcher that takes every name.
std::string checkRawWalk(std::string_view bytes, const std::filesystem::path& file) {
  const auto at = bytes.rfind(std::string_view("PK\x05\x06", 4));
  if (at == std::string_view::npos || bytes.size() - at < 22) return {};
  const std::uint64_t count = le(reinterpret_cast<const unsigned char*>(bytes.data()) + at + 10, 2);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Each walk of a directory reads its names in turn from the file, so one walk sees no
  // more name bytes than the file holds (a failed walk moves on to another end record).
  std::uint64_t nameBytes = 0, most = 0;
  const auto found = findNamesWithNul(fd, bytes.size(), count, [&](std::uint64_t i, std::string_view name) {
    if (i == 0) nameBytes = 0;
    nameBytes += name.size();
    most = std::max(most, nameBytes);
    return true;
  });
  ::close(fd);
  if (found && found->size() != count) return "the raw walk answered for another number of entries";
  if (most > bytes.size()) return "one walk saw more name bytes than the file holds";
  return {};
}

}  // namespace

std::string checkZip(std::string_view bytes, const std::filesystem::path& scratch) {
  const std::filesystem::path file = scratch / "fuzz.zip";
  if (!writeFile(file, bytes)) return {};
  if (std::string why = checkRawWalk(bytes, file); !why.empty()) return why;
  ZipLimits limits;
  limits.maxTotalBytes = 64u << 20;  // fewer bytes to unpack per input, the same checks
  ZipError error;
  auto reader = ZipReader::open(file.string(), error, limits);
  if (!reader) {
    // Reasons may quote names as stored; the debug log keeps them on one line.
    if (!error || error.reason.empty()) return "refused without a reason";
    return {};
  }
  std::uint64_t declared = 0;
  for (const ZipEntry& e : reader->entries()) {
    if (!e.isDirectory) declared += e.size;
    const bool safe = isSafeEntryName(e.name) && e.name.find('\0') == std::string::npos;
    if (!safe && e.refusal != ZipFault::unsafeName) return "entry " + std::to_string(e.index) + ": unsafe name allowed";
    if (e.isSymlink && e.refusal == ZipFault::none) return "entry " + std::to_string(e.index) + ": link allowed";
    std::uint64_t got = 0;
    ZipError unpackError;
    const bool unpacked = reader->unpack(
        e.index, [&](const char*, std::size_t n) { return (got += n) <= e.size; }, unpackError);
    if (got > e.size) return "entry " + std::to_string(e.index) + ": more bytes than declared reached the sink";
    if (e.refusal != ZipFault::none || e.isDirectory) {
      if (unpacked) return "entry " + std::to_string(e.index) + ": a refused entry or folder was unpacked";
      continue;
    }
    if (unpacked && got != e.size) return "entry " + std::to_string(e.index) + ": unpacked to another size";
    if (!unpacked && (!unpackError || unpackError.reason.empty()))
      return "entry " + std::to_string(e.index) + ": failed without a reason";
  }
  if (declared != reader->totalSize()) return "the declared total differs from the entries'";
  return {};
}

}  // namespace kh::fuzz
