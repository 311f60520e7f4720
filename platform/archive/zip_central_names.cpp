// A bounded walk of the end records and the central directory: every offset and length
// is checked against the file before it is used.
#include "platform/archive/zip_central_names.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace kh {

namespace {

constexpr std::size_t kEndRecord = 22;  // end of central directory, without comment
constexpr std::size_t kMaxComment = 65535;
constexpr std::size_t kZip64Locator = 20;
constexpr std::size_t kZip64EndRecord = 56;
constexpr std::size_t kCentralHeader = 46;
constexpr int kMaxCandidates = 8;

std::uint64_t le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The archive's bytes through its open descriptor, read with pread through a small
// buffer: the walk reads the directory front to back in pieces of a few dozen bytes.
class File {
 public:
  File(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const { return size_; }
  bool readAt(std::uint64_t at, void* into, std::size_t n) {
    if (!seek(at)) return false;
    return read(into, n);
  }
  bool seek(std::uint64_t at) {
    if (at > size_) return false;
    at_ = at;
    return true;
  }
  bool read(void* into, std::size_t n) {
    if (at_ > size_ || n > size_ - at_) return false;
    auto* out = static_cast<unsigned char*>(into);
    while (n > 0) {
      if (at_ < bufferAt_ || at_ >= bufferAt_ + bufferLength_) {
        if (!fill()) return false;
      }
      const std::size_t offset = static_cast<std::size_t>(at_ - bufferAt_);
      const std::size_t take = std::min(n, bufferLength_ - offset);
      std::memcpy(out, buffer_.data() + offset, take);
      out += take;
      n -= take;
      at_ += take;
    }
    return true;
  }
  bool skip(std::uint64_t n) {
    if (n > size_ - std::min(at_, size_)) return false;
    at_ += n;
    return true;
  }
  std::uint64_t tell() const { return at_; }

 private:
  bool fill() {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - at_));
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd_, buffer_.data() + got, want - got, static_cast<off_t>(at_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bufferAt_ = at_;
    bufferLength_ = got;
    return got > 0;
  }

  int fd_;
  std::uint64_t size_;
  std::uint64_t at_ = 0;
  std::array<unsigned char, 16 * 1024> buffer_{};
  std::uint64_t bufferAt_ = 0;
  std::size_t bufferLength_ = 0;
};

struct Directory {
  std::uint64_t count = 0;
  std::uint64_t offset = 0;
};

// The directory an end record at `at` points to, following the zip64 records when the
// classic fields are saturated.
std::optional<Directory> directoryOf(File& f, std::uint64_t at, const unsigned char* end) {
  Directory d{le(end + 10, 2), le(end + 16, 4)};
  const bool zip64 = d.count == 0xFFFF || d.offset == 0xFFFFFFFF || le(end + 12, 4) == 0xFFFFFFFF;
  if (!zip64) return d;
  unsigned char locator[kZip64Locator];
  if (at < kZip64Locator || !f.readAt(at - kZip64Locator, locator, sizeof locator) ||
      std::memcmp(locator, "PK\x06\x07", 4) != 0)
    return std::nullopt;
  unsigned char record[kZip64EndRecord];
  if (!f.readAt(le(locator + 8, 8), record, sizeof record) || std::memcmp(record, "PK\x06\x06", 4) != 0)
    return std::nullopt;
  return Directory{le(record + 32, 8), le(record + 48, 8)};
}

// The name in an entry's Unicode path field (0x7075), which libzip shows instead of the
// stored name when the field is valid; empty when there is none.
std::string unicodePathName(const std::string& extra) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data() + at);
    const auto id = le(p, 2);
    const auto size = static_cast<std::size_t>(le(p + 2, 2));
    if (at + 4 + size > extra.size()) break;
    if (id == 0x7075 && size > 5 && p[4] == 1) return extra.substr(at + 4 + 5, size - 5);
    at += 4 + size;
  }
  return {};
}

std::optional<std::vector<bool>> walk(File& f, const Directory& d, std::uint64_t expectedCount,
                                      const std::function<bool(std::uint64_t, std::string_view)>& sameName) {
  if (d.count != expectedCount) return std::nullopt;
  if (expectedCount == 0) return std::vector<bool>{};
  std::vector<bool> withNul;
  withNul.reserve(static_cast<std::size_t>(expectedCount));
  std::string name, extra;
  if (!f.seek(d.offset)) return std::nullopt;
  for (std::uint64_t i = 0; i < expectedCount; ++i) {
    unsigned char h[kCentralHeader];
    if (!f.read(h, sizeof h) || std::memcmp(h, "PK\x01\x02", 4) != 0) return std::nullopt;
    name.resize(static_cast<std::size_t>(le(h + 28, 2)));
    extra.resize(static_cast<std::size_t>(le(h + 30, 2)));
    const std::uint64_t comment = le(h + 32, 2);
    if (!name.empty() && !f.read(name.data(), name.size())) return std::nullopt;
    if (!extra.empty() && !f.read(extra.data(), extra.size())) return std::nullopt;
    if (comment && !f.skip(comment)) return std::nullopt;
    if (f.tell() > f.size()) return std::nullopt;
    if (sameName(i, name)) {
      withNul.push_back(name.find('\0') != std::string::npos);
      continue;
    }
    const std::string unicode = unicodePathName(extra);
    if (unicode.empty() || !sameName(i, unicode)) return std::nullopt;
    withNul.push_back(unicode.find('\0') != std::string::npos);
  }
  return withNul;
}

}  // namespace

std::optional<std::vector<bool>> findNamesWithNul(
    int fd, std::uint64_t size, std::uint64_t expectedCount,
    const std::function<bool(std::uint64_t, std::string_view)>& sameName) {
  File f(fd, size);
  if (fd < 0 || f.size() < kEndRecord) return std::nullopt;
  // The end record sits in the last 22 bytes plus at most a full comment.
  const std::uint64_t tailSize = std::min<std::uint64_t>(f.size(), kEndRecord + kMaxComment);
  const std::uint64_t tailAt = f.size() - tailSize;
  std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
  if (!f.readAt(tailAt, tail.data(), tail.size())) return std::nullopt;
  // Try candidates from the end, as libzip does, and keep the first whose names match. A
  // comment stuffed with signatures could make each try walk a whole directory, so only
  // the last few candidates are tried.
  int tries = 0;
  for (std::size_t p = tail.size() - kEndRecord + 1; p-- > 0 && tries < kMaxCandidates;) {
    if (std::memcmp(&tail[p], "PK\x05\x06", 4) != 0) continue;
    ++tries;
    auto d = directoryOf(f, tailAt + p, &tail[p]);
    if (!d) continue;
    if (auto found = walk(f, *d, expectedCount, sameName)) return found;
  }
  return std::nullopt;
}

}  // namespace kh
