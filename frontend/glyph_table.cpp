/*
 * Builds a 256-entry lookup from hexadecimal text and converts stored bytes to Unicode through it.
 * load reads a whole file and hands it to parse, while standard keeps one table per assets folder
 * behind a lock. An entry of 0 means no glyph, and such bytes drop out of the converted text.
 */
#include "frontend/glyph_table.h"

#include "platform/base/cp1252.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kh {

// Fills a local table and copies it out at the end, so a failed parse leaves the caller's table as
// it was. A byte listed twice keeps its last code point.
bool GlyphTable::parse(std::string_view text, GlyphTable& table, std::string& error) {
  GlyphTable t;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string byteText, cpText;
    if (!(fields >> byteText >> cpText)) {
      error = "glyph table line " + std::to_string(lineNo) + " has no byte and code point";
      return false;
    }
    try {
      // The used counts catch trailing junk: "4G" stops after one of two characters and is
      // refused.
      std::size_t used1 = 0, used2 = 0;
      unsigned long b = std::stoul(byteText, &used1, 16);
      unsigned long cp = std::stoul(cpText, &used2, 16);
      // A glyph is a Unicode character: never a surrogate, which has no UTF-8 form.
      if (used1 != byteText.size() || used2 != cpText.size() || b > 0xFF || cp == 0 || cp > 0x10FFFF ||
          (cp >= 0xD800 && cp <= 0xDFFF)) {
        error = "glyph table line " + std::to_string(lineNo) + " is out of range";
        return false;
      }
      t.map_[b] = static_cast<char32_t>(cp);
    } catch (const std::exception&) {
      error = "glyph table line " + std::to_string(lineNo) + " is not hexadecimal";
      return false;
    }
  }
  table = t;
  return true;
}

bool GlyphTable::load(const std::filesystem::path& file, GlyphTable& table, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), table, error);
}

const GlyphTable& GlyphTable::standard(const std::filesystem::path& assetsDir) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, GlyphTable> tables;
  std::lock_guard lock(mutex);
  auto it = tables.find(assetsDir);
  if (it != tables.end()) return it->second;
  GlyphTable t;
  std::string error;
  // Without the table every glyph byte draws nothing; the caller's texts stay empty.
  load(assetsDir / "glyphs" / "glyphs.tsv", t, error);
  // Map nodes do not move, so the reference outlives later insertions. A failed load is remembered
  // too, and is not tried again.
  return tables.emplace(assetsDir, t).first->second;
}

std::vector<char32_t> GlyphTable::codePoints(std::string_view bytes) const {
  std::vector<char32_t> out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Without the cast, a signed char holding 0xC7 would index at -57.
    char32_t cp = map_[static_cast<unsigned char>(c)];
    if (cp) out.push_back(cp);
  }
  return out;
}

std::string GlyphTable::toUtf8(std::string_view bytes) const {
  std::string out;
  for (char32_t cp : codePoints(bytes)) appendUtf8(out, cp);
  return out;
}

}  // namespace kh
