#include "frontend/glyph_table.h"
#include "fuzz_checks.h"

namespace kh::fuzz {

namespace {

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    std::uint32_t cp = len == 1 ? c : c & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace

std::string checkGlyphTable(std::string_view text) {
  GlyphTable table;
  std::string error;
  if (!GlyphTable::parse(text, table, error)) return oneLine(error) ? std::string() : "refused without a one-line reason";
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = table.codePoint(static_cast<unsigned char>(b));
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return "byte " + std::to_string(b) + " maps to " + std::to_string(static_cast<std::uint32_t>(cp)) + ", no character";
    all += static_cast<char>(b);
  }
  if (!validUtf8(table.toUtf8(all))) return "the table draws text that is not UTF-8";
  return {};
}

}  // namespace kh::fuzz
