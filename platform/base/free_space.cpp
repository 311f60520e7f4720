/*
 * Decides whether a write of a given size fits: lackOfSpace adds the margin to the size, compares
 * the sum with what freeBytes reads and words a shortage as one line.
 */
#include "platform/base/free_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>
#include <system_error>

namespace kh {

namespace fs = std::filesystem;

namespace {
std::string mebibytes(std::uint64_t bytes) {
  const std::uint64_t mib = std::uint64_t{1} << 20;
  // Rounds up, so a single byte reads as 1 MiB.
  return std::to_string((bytes + mib - 1) / mib) + " MiB";
}
}  // namespace

// The two terms meet at 160 MiB: 100 MiB gets a margin of 16 MiB, 200 MiB gets 20 MiB.
std::uint64_t freeSpaceMargin(std::uint64_t bytes) { return std::max(kMinFreeSpaceMargin, bytes / 10); }

std::optional<std::uint64_t> freeBytes(const fs::path& path) {
  fs::path at = path.empty() ? fs::path(".") : path;
  // Climbs to the nearest existing ancestor; the root is its own parent, which ends the loop.
  std::error_code ec;
  while (!fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
  struct statvfs st {};
  if (::statvfs(at.c_str(), &st) != 0) return std::nullopt;
  const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  // A product too large for 64 bits becomes the maximum instead of wrapping to a small number.
  if (unit && st.f_bavail > std::numeric_limits<std::uint64_t>::max() / unit)
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(st.f_bavail) * unit;
}

std::string lackOfSpace(const fs::path& path, std::uint64_t bytes, const std::string& what) {
  const std::optional<std::uint64_t> free = freeBytes(path);
  if (!free) return std::string();
  const std::uint64_t margin = freeSpaceMargin(bytes);
  // The sum saturates too, so a huge request cannot wrap round and seem to fit.
  const std::uint64_t need = bytes > std::numeric_limits<std::uint64_t>::max() - margin
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : bytes + margin;
  if (need <= *free) return std::string();
  return "not enough free space for " + what + ": " + std::to_string(bytes) + " bytes and a margin of " +
         mebibytes(margin) + " need " + mebibytes(need) + ", " + mebibytes(*free) + " free";
}

}  // namespace kh
