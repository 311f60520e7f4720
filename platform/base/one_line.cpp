/*
 * Copies text byte by byte, turning each byte that must not be shown into a four-character escape.
 */
#include "platform/base/one_line.h"

namespace kh {

std::string oneLine(std::string_view text, bool escapeHighBytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f && (c < 0x80 || !escapeHighBytes)) {
      out += ch;
      continue;
    }
    out += "\\x";
    // High nibble first: a newline becomes \x0a.
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  }
  return out;
}

}  // namespace kh
