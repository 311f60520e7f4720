// Mapping of request paths onto files under the served root folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace kh::server {

// The file that a URL-decoded request path names under root (which must be canonical), or
// nothing: paths with "..", a backslash or NUL, paths that leave the root through a link,
// and folders without index.html are not served.
std::optional<std::filesystem::path> resolveServedFile(const std::filesystem::path& root,
                                                       const std::string& requestPath);

// Content type by file extension (jpg, png, html, zip, ...); application/octet-stream otherwise.
std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace kh::server
