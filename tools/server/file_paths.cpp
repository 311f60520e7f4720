/*
 * Maps a decoded request path to a regular file below the root, and a file's extension to its
 * content type. resolveServedFile first checks and normalises the text of the path, then asks the
 * file system, and last compares the link-free result with the root.
 */
#include "tools/server/file_paths.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kh::server {

namespace fs = std::filesystem;

std::optional<fs::path> resolveServedFile(const fs::path& root, const std::string& requestPath) {
  if (requestPath.empty() || requestPath[0] != '/') return std::nullopt;
  if (requestPath.find('\\') != std::string::npos) return std::nullopt;
  if (requestPath.find('\0') != std::string::npos) return std::nullopt;

  fs::path rel;
  std::size_t start = 1;
  while (start <= requestPath.size()) {
    std::size_t end = requestPath.find('/', start);
    if (end == std::string::npos) end = requestPath.size();
    std::string segment = requestPath.substr(start, end - start);
    if (segment == "..") return std::nullopt;
    // Empty and "." segments are skipped, so "/a//./b" gives a/b and rel stays relative; an
    // absolute rel would replace root when joined.
    if (!segment.empty() && segment != ".") rel /= segment;
    start = end + 1;
  }

  std::error_code ec;
  fs::path p = root / rel;
  if (fs::is_directory(p, ec)) p /= "index.html";
  if (!fs::is_regular_file(p, ec)) return std::nullopt;

  // A link inside the root must not lead out of it.
  fs::path real = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  auto mismatch = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (mismatch.first != root.end()) return std::nullopt;
  return real;
}

std::string contentTypeFor(const fs::path& file) {
  std::string ext = file.extension().string();
  // tolower needs a non-negative value, hence the unsigned char; "A.JPG" is typed like "a.jpg".
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  if (ext == ".gif") return "image/gif";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".zip") return "application/zip";
  return "application/octet-stream";
}

}  // namespace kh::server
