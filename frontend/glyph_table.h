// The display font's 8-bit glyph table: each byte of a stored text names one glyph (a
// Unicode code point of the Arabic-script display font). Texts are in display order, so
// they are drawn byte by byte, left to right. The table is the data file
// assets/glyphs/glyphs.tsv; see its README.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kh {

class GlyphTable {
 public:
  // Reads "BYTE<TAB>CODEPOINT[<TAB>name]" lines (hexadecimal, '#' comments).
  static bool load(const std::filesystem::path& file, GlyphTable& table, std::string& error);
  static bool parse(std::string_view text, GlyphTable& table, std::string& error);
  // The table shipped in the assets folder, or the source tree's copy.
  static const GlyphTable& standard(const std::filesystem::path& assetsDir);

  // 0 for a byte without a glyph (control bytes).
  char32_t codePoint(unsigned char byte) const { return map_[byte]; }
  bool covers(unsigned char byte) const { return map_[byte] != 0; }
  std::vector<char32_t> codePoints(std::string_view bytes) const;
  // The UTF-8 form of the glyphs of bytes, in stored (display) order; for logs.
  std::string toUtf8(std::string_view bytes) const;

 private:
  std::array<char32_t, 256> map_{};
};

}  // namespace kh
