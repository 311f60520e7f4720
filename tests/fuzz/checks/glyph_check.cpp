/*
 * Parses the input as a glyph table, looks up all 256 byte values in it, then draws them together
 * as one string.
 */
#include "frontend/glyph_table.h"
#include "fuzz_checks.h"
#include "platform/base/utf8.h"

namespace kh::fuzz {

std::string checkGlyphTable(std::string_view text) {
  GlyphTable table;
  std::string error;
  if (!GlyphTable::parse(text, table, error))
    return oneLine(error) ? std::string() : "refused without a one-line reason";
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = table.codePoint(static_cast<unsigned char>(b));
    // Surrogates and values above 0x10FFFF are not Unicode scalar values, so UTF-8 has no form for
    // them.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return "byte " + std::to_string(b) + " maps to " + std::to_string(static_cast<std::uint32_t>(cp)) +
             ", no character";
    all += static_cast<char>(b);
  }
  if (!validUtf8(table.toUtf8(all))) return "the table draws text that is not UTF-8";
  return {};
}

}  // namespace kh::fuzz
