// The banner picture's name comes from the database and is put into a URL path and a file
// path, so only a plain file name is taken as it is.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kh {

inline constexpr const char* kDefaultBanner = "default.jpg";

// True for a name that stays one file inside the banner folder: not empty, not "." or
// "..", no "..", no '/', '\\', NUL or other control byte, at most 255 bytes.
bool isPlainFileName(std::string_view name);

// The stored name when it is plain, otherwise the shipped default.
std::string safeBannerName(const std::optional<std::string>& stored);

}  // namespace kh
