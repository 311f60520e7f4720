/*
 * Writes pseudo-random files, hashes and lists files on disk, and builds the callbacks through
 * which an Outcome records a transfer. writePatternFile hashes its bytes while writing and
 * hashFile folds them the same way from the same start value, so a copy can be checked without
 * keeping the data. The callbacks hold a pointer to their Outcome, which must stay in place until
 * the last of them has run.
 */
#include "network_fixture.h"

#include <algorithm>
#include <vector>

namespace kh::test {

namespace {
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The running hash is passed in and out through h, so the sizes of the pieces do not change the
// result.
void fnv(std::uint64_t& h, const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= kFnvPrime;
  }
}
}  // namespace

std::uint64_t writePatternFile(const std::filesystem::path& p, std::uint64_t size, std::uint64_t seed) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  std::vector<std::uint64_t> chunk(128 * 1024);
  std::uint64_t x = 0x9e3779b97f4a7c15ull ^ size ^ (seed * 0xbf58476d1ce4e5b9ull), h = kFnvOffset, left = size;
  while (left > 0) {
    for (auto& w : chunk) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    // The buffer holds 1 MiB, so a 256 KiB file takes one pass with n = 262144. Size 0 skips the
    // loop and leaves an empty file.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size() * 8));
    const char* bytes = reinterpret_cast<const char*>(chunk.data());
    f.write(bytes, static_cast<std::streamsize>(n));
    fnv(h, bytes, n);
    left -= n;
  }
  return h;
}

std::uint64_t hashFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<char> buf(1 << 20);
  std::uint64_t h = kFnvOffset;
  // The last read comes up short and ends the loop, and gcount() keeps stale buffer bytes out of
  // the hash. A file that cannot be opened hashes like an empty one.
  while (f) {
    f.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    fnv(h, buf.data(), static_cast<std::size_t>(f.gcount()));
  }
  return h;
}

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> partFilesOf(const std::filesystem::path& target) {
  std::vector<std::string> parts;
  std::string prefix = target.filename().string() + ".part";
  for (const auto& n : folderNames(target.parent_path()))
    if (n.rfind(prefix, 0) == 0) parts.push_back(n);
  return parts;
}

StreamCallbacks Outcome::stream() {
  StreamCallbacks cb;
  cb.onProgress = [this](const TransferProgress& p) {
    ++progressEvents;
    if (p.bytesLoaded < lastLoaded) progressWentBack = true;
    lastLoaded = p.bytesLoaded;
    lastTotal = p.bytesTotal;
  };
  cb.onComplete = [this](const std::string& p) {
    ++completions;
    path = p;
  };
  cb.onFailure = [this](const std::string& e) {
    ++failures;
    error = e;
  };
  return cb;
}

PostCallbacks Outcome::post() {
  PostCallbacks cb;
  cb.onComplete = [this](long s, const std::string& b) {
    ++completions;
    status = s;
    body = b;
  };
  cb.onFailure = [this](const PostFailure& f) {
    ++failures;
    error = f.text;
    failureKind = f.kind;
    status = f.status;
  };
  return cb;
}

std::function<void(bool)> Outcome::report() {
  // reachable stays empty until a report comes, which tells "no report" from "not reachable".
  return [this](bool r) {
    ++reports;
    reachable = r;
  };
}

}  // namespace kh::test
