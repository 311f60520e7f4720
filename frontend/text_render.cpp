/*
 * Turns text into SDL surfaces. FontCache hands out fonts by file and size and keeps owning them.
 * bidiVisualLine decodes UTF-8 with utf8CodePoints and reorders it for display; renderGlyphLine
 * draws such code points in two passes, measuring the line and then blitting into it.
 * renderUtf8Line leaves layout to SDL_ttf instead. Both renderers return a surface the caller must
 * free, or null.
 */
#include "frontend/text_render.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include <fribidi.h>

#include "platform/base/files.h"

namespace kh {

FontCache::FontCache() {
  if (!TTF_WasInit() && TTF_Init() != 0) std::fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
}

FontCache::~FontCache() {
  // Fonts close here, before files_ is destroyed, because they still read from its bytes.
  for (auto& [k, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

TTF_Font* FontCache::get(const std::string& file, int pixelSize) {
  // Clamped before the key is made, so sizes 1 and 4 share one entry.
  pixelSize = std::clamp(pixelSize, 4, 400);
  auto key = std::make_pair(file, pixelSize);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  // Each file is read once; every size opens from its bytes in memory.
  auto bytes = files_.find(file);
  if (bytes == files_.end()) {
    std::string error;
    auto read = files::readAll(file, error);
    bytes = files_.emplace(file, read ? std::move(*read) : std::string()).first;
  }
  TTF_Font* f = nullptr;
  if (!bytes->second.empty()) {
    // The font reads from this memory for as long as it is open. Map entries do not move when
    // others are added, so the pointer holds as long as the entry is neither erased nor changed.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->second.data(), static_cast<int>(bytes->second.size()));
    f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  }
  if (!f) {
    static std::set<std::string> reported;
    if (reported.insert(file).second)
      std::fprintf(stderr, "font %s: %s\n", file.c_str(), bytes->second.empty() ? "cannot read" : TTF_GetError());
  }
  // A null is stored too, so a font that failed is not tried again.
  fonts_[key] = f;
  return f;
}

std::vector<char32_t> utf8CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a character.
    // That byte, or the lead of a sequence cut off by the end, becomes one '?' and decoding
    // resumes at the next byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: for C3 A9, len is 2, C3 & 1F gives 3, and (3 << 6) |
    // 29 gives E9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::vector<char32_t> bidiVisualLine(const std::string& utf8) {
  std::vector<char32_t> logical = utf8CodePoints(utf8);
  if (logical.empty()) return {};
  std::vector<FriBidiChar> in(logical.begin(), logical.end());
  std::vector<FriBidiChar> out(in.size() + 1);
  // A neutral base lets FriBidi take the direction from the first strong letter.
  FriBidiParType base = FRIBIDI_PAR_ON;
  // log2vis applies the bidi algorithm, mirroring and Arabic joining (presentation forms).
  if (!fribidi_log2vis(in.data(), static_cast<FriBidiStrIndex>(in.size()), &base, out.data(), nullptr, nullptr,
                       nullptr))
    return logical;
  std::vector<char32_t> visual;
  // FriBidi fills the slot freed by a ligature with U+FEFF; that and the zero-width joiners have
  // done their work and must not be drawn.
  for (std::size_t i = 0; i < in.size(); ++i)
    if (out[i] != 0xFEFF && out[i] != 0x200D && out[i] != 0x200C) visual.push_back(out[i]);
  return visual;
}

namespace {
SDL_Surface* blankLine(int w, int h, SDL_Color color) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  // Transparent pixels of the text colour, so blending glyph edges keeps the colour.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, color.r, color.g, color.b, 0));
  return s;
}
}  // namespace

SDL_Surface* renderGlyphLine(TTF_Font* main, TTF_Font* fallback, const std::vector<char32_t>& glyphs, SDL_Color color) {
  if (!main || glyphs.empty()) return nullptr;
  struct Placed {
    TTF_Font* font;
    char32_t cp;
    int x, minx, advance;
  };
  std::vector<Placed> placed;
  int pen = 0, left = 0, right = 0;
  int ascent = TTF_FontAscent(main), descent = TTF_FontDescent(main);
  for (char32_t cp : glyphs) {
    TTF_Font* f = main;
    // A glyph that neither font has stays with the main font.
    if (!TTF_GlyphIsProvided32(main, cp) && fallback && TTF_GlyphIsProvided32(fallback, cp)) f = fallback;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) continue;
    placed.push_back({f, cp, pen, minx, adv});
    // Ink may start left of the pen: a first glyph with minx -2 and advance 10 gives left -2,
    // right at least 10, and lands at x 0 when blitted.
    left = std::min(left, pen + minx);
    right = std::max(right, std::max(pen + adv, pen + maxx));
    pen += adv;
    // The tallest font sets the baseline: with ascents 20 and 24, glyphs of the first are drawn 4
    // pixels down. Descents are negative, hence the minimum.
    ascent = std::max(ascent, TTF_FontAscent(f));
    descent = std::min(descent, TTF_FontDescent(f));
  }
  if (placed.empty()) return nullptr;
  SDL_Surface* line = blankLine(right - left, ascent - descent, color);
  if (!line) return nullptr;
  for (const auto& p : placed) {
    // Its advance is already in the later pen positions.
    if (p.cp == U' ') continue;
    SDL_Surface* g = TTF_RenderGlyph32_Blended(p.font, p.cp, color);
    if (!g) continue;
    // The glyph surface starts at the glyph's leftmost ink when that lies left of the pen.
    SDL_Rect dst{p.x - left + std::min(0, p.minx), ascent - TTF_FontAscent(p.font), g->w, g->h};
    // Glyph boxes can overlap, so blending keeps a neighbour's ink that a plain copy would erase.
    SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(g, nullptr, line, &dst);
    SDL_FreeSurface(g);
  }
  return line;
}

SDL_Surface* renderUtf8Line(TTF_Font* font, const std::string& utf8, SDL_Color color) {
  if (!font || utf8.empty()) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.c_str(), color);
  if (!s) return nullptr;
  // Converted so that both renderers return the same pixel format.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

}  // namespace kh
