// Text drawing with SDL2_ttf: lines of glyph codes (the display font's 8-bit texts and our
// own Persian texts after bidi ordering) are drawn glyph by glyph, left to right; Latin
// texts through SDL2_ttf's own layout.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

namespace kh {

// Opened fonts by file and pixel size; closes them on destruction.
class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  // nullptr when the file cannot be opened (logged once per file).
  TTF_Font* get(const std::string& file, int pixelSize);

 private:
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::map<std::string, std::string> files_;  // each font file's bytes, which its fonts read
};

// A line of glyphs in display order, each placed by its advance. Glyphs the main font
// lacks come from fallback (may be null). Returns an ARGB8888 surface (caller frees) or
// nullptr for an empty line.
SDL_Surface* renderGlyphLine(TTF_Font* main, TTF_Font* fallback, const std::vector<char32_t>& glyphs, SDL_Color color);
// A UTF-8 line through SDL2_ttf (Latin texts).
SDL_Surface* renderUtf8Line(TTF_Font* font, const std::string& utf8, SDL_Color color);

// Our own Unicode Persian text (logical order, possibly mixed with Latin or digits) turned
// into display order with Arabic joining applied: the code points to draw left to right.
std::vector<char32_t> bidiVisualLine(const std::string& utf8);
std::vector<char32_t> utf8CodePoints(std::string_view utf8);

}  // namespace kh
