// Whole numbers read from text in full, for command-line values and the numbers inside
// art keys and item names.
#pragma once
#include <charconv>
#include <optional>
#include <string_view>

namespace kh::studio {

// The number the text spells in decimal digits (a leading '-' allowed); nothing for an
// empty text, any other character, or a number beyond an int.
inline std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace kh::studio
