// The display font's texts are 8-bit glyph codes: each character is the one byte that
// Windows-1252 gives it. These helpers turn a UTF-8 literal written with those characters
// into the stored bytes, and back for logs and documents.
#pragma once
#include <string>
#include <string_view>

namespace kh {

// Each Unicode character of utf8 becomes its Windows-1252 byte; characters without one
// (and malformed UTF-8) become '?'.
std::string glyphBytes(std::string_view utf8);
// Each byte becomes the UTF-8 form of its Windows-1252 character (undefined bytes 0x81,
// 0x8D, 0x8F, 0x90, 0x9D map to the same code points, as in the WHATWG table).
std::string glyphBytesToUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace kh
