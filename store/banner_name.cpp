/*
 * Checks a stored banner name byte by byte and falls back to the default when it fails.
 */
#include "store/banner_name.h"

namespace kh {

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name == "." || name.find("..") != std::string_view::npos) return false;
  for (char ch : name) {
    // Where char is signed, UTF-8 bytes would be negative and fail the 0x20 test.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string safeBannerName(const std::optional<std::string>& stored) {
  if (stored && isPlainFileName(*stored)) return *stored;
  return kDefaultBanner;
}

}  // namespace kh
