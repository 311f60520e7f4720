/*
 * Paints a placeholder scene in memory with SDL and saves it as JPEG or PNG. makePicture checks
 * the request, creates the surface, lets drawScene paint it from back to front through Canvas,
 * adds the label if there is one and moves the finished file into place. Canvas and drawLabel work
 * on the same surface, which makePicture owns and frees. The scene has no outside source of
 * chance, so the same size and style paint the same one again.
 */
#include "tools/studio/studio_picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "frontend/text_render.h"

namespace kh::studio {

namespace {

// Labels are Persian (bidi ordered, letters joined), with Latin letters and digits from
// the Latin font.
constexpr const char* kLabelFont = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// Channels run from 0 to 255, kept as floats so that gradients and mixing round only when a pixel
// is stored.
struct Rgb {
  float r, g, b;
};

struct Palette {
  Rgb skyTop, skyBottom, sun, bubble, hillBack, hillFront;
};

const std::array<Palette, 4> kPalettes = {{
    {{120, 190, 240}, {225, 215, 250}, {255, 214, 90}, {255, 255, 255}, {140, 205, 120}, {95, 170, 90}},
    {{255, 196, 170}, {255, 236, 214}, {255, 120, 140}, {255, 250, 210}, {250, 170, 190}, {200, 120, 170}},
    {{40, 150, 150}, {190, 240, 215}, {250, 250, 230}, {220, 255, 240}, {60, 120, 160}, {30, 80, 120}},
    {{70, 60, 140}, {240, 170, 120}, {255, 240, 160}, {255, 220, 240}, {120, 90, 160}, {80, 60, 120}},
}};

// The state wraps at 32 bits; the low eight bits are dropped because they repeat with short
// periods in a generator of this kind.
std::uint32_t lcg(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Borrows the surface without freeing it, and expects 32-bit ARGB pixels, since blend reads and
// writes them as whole words.
class Canvas {
 public:
  Canvas(SDL_Surface* s) : s_(s) {}
  int w() const { return s_->w; }
  int h() const { return s_->h; }
  // Clips to the surface, so shapes may hang over its edges. A channel at 100 blended towards 200
  // with a = 0.25 becomes 125.
  void blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= s_->w || y >= s_->h || a <= 0) return;
    a = std::min(a, 1.0f);
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s_->pixels) + y * s_->pitch);
    const std::uint32_t p = row[x];
    const float r = static_cast<float>((p >> 16) & 0xff), g = static_cast<float>((p >> 8) & 0xff),
                b = static_cast<float>(p & 0xff);
    auto mix = [a](float from, float to) {
      return static_cast<std::uint32_t>(std::lround(std::clamp(from + (to - from) * a, 0.0f, 255.0f)));
    };
    row[x] = 0xff000000u | (mix(r, c.r) << 16) | (mix(g, c.g) << 8) | mix(b, c.b);
  }
  void gradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < h(); ++y) {
      // Dividing by h - 1 brings the last row to exactly the bottom colour; a single row would
      // divide by zero, so it takes the top colour.
      const float t = h() > 1 ? static_cast<float>(y) / static_cast<float>(h() - 1) : 0.0f;
      const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
      for (int x = 0; x < w(); ++x) blend(x, y, c, 1.0f);
    }
  }
  // A disc with a one-pixel soft edge.
  void disc(float cx, float cy, float radius, Rgb c, float alpha) {
    const int x0 = static_cast<int>(cx - radius - 1), x1 = static_cast<int>(cx + radius + 1);
    const int y0 = static_cast<int>(cy - radius - 1), y1 = static_cast<int>(cy + radius + 1);
    for (int y = std::max(0, y0); y <= std::min(h() - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w() - 1, x1); ++x) {
        // Distance is taken from the pixel's centre. With radius 10 the cover is full up to 9.5,
        // half at 10 and none from 10.5.
        const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
        blend(x, y, c, alpha * std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
      }
  }
  // Ground below a sine curve.
  void hill(float base, float amplitude, float waves, float phase, Rgb c) {
    for (int x = 0; x < w(); ++x) {
      const float top =
          base - amplitude * std::sin(phase + waves * 6.2831853f * static_cast<float>(x) / static_cast<float>(w()));
      // The first row gets only the part below the curve: top = 10.25 gives row 10 a cover of 0.75
      // and row 11 full cover.
      for (int y = std::max(0, static_cast<int>(top)); y < h(); ++y)
        blend(x, y, c, std::clamp(static_cast<float>(y) + 1.0f - top, 0.0f, 1.0f));
    }
  }
  void roundedPanel(int x, int y, int pw, int ph, float radius, Rgb c, float alpha) {
    for (int yy = y; yy < y + ph; ++yy)
      for (int xx = x; xx < x + pw; ++xx) {
        const float dx = std::max({static_cast<float>(x) + radius - static_cast<float>(xx), 0.0f,
                                   static_cast<float>(xx) - static_cast<float>(x + pw) + radius});
        const float dy = std::max({static_cast<float>(y) + radius - static_cast<float>(yy), 0.0f,
                                   static_cast<float>(yy) - static_cast<float>(y + ph) + radius});
        // dx and dy are zero away from the edges; in a corner both are positive and d is the
        // distance from the centre of its rounding.
        const float d = std::hypot(dx, dy);
        blend(xx, yy, c, alpha * std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
      }
  }

 private:
  SDL_Surface* s_;
};

void drawScene(Canvas& c, int style) {
  // The unsigned cast keeps the index in range for a negative style: -1 picks palette 3.
  const Palette& p = kPalettes[static_cast<std::size_t>(style) % kPalettes.size()];
  const float w = static_cast<float>(c.w()), h = static_cast<float>(c.h());
  const float unit = std::min(w, h);
  c.gradient(p.skyTop, p.skyBottom);
  std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(style + 1);
  const float sunX = (style % 2 == 0) ? 0.78f : 0.22f;
  c.disc(w * sunX, h * 0.24f, unit * 0.16f, p.sun, 0.25f);
  c.disc(w * sunX, h * 0.24f, unit * 0.11f, p.sun, 1.0f);
  for (int i = 0; i < 9; ++i) {
    // Each bubble takes x, y and radius from the generator in this order; changing the order or
    // number of draws changes the scene for existing styles.
    const float bx = static_cast<float>(lcg(seed) % 1000) / 1000.0f * w;
    const float by = static_cast<float>(lcg(seed) % 1000) / 1000.0f * h * 0.6f;
    const float br = unit * (0.02f + static_cast<float>(lcg(seed) % 100) / 100.0f * 0.05f);
    c.disc(bx, by, br, p.bubble, 0.35f);
  }
  c.hill(h * 0.78f, h * 0.06f, 1.5f, static_cast<float>(style), p.hillBack);
  c.hill(h * 0.88f, h * 0.05f, 2.5f, 1.0f + static_cast<float>(style) * 2.0f, p.hillFront);
}

bool drawLabel(SDL_Surface* surface, Canvas& c, const std::string& label, std::string& error) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    error = std::string("cannot start the font engine: ") + TTF_GetError();
    return false;
  }
  // The size follows the picture's height but stays at 8 or more: 768 gives 64, 60 gives 8.
  TTF_Font* font = TTF_OpenFont(kLabelFont, std::max(8, c.h() / 12));
  if (!font) {
    error = std::string("cannot open ") + kLabelFont + ": " + TTF_GetError();
    return false;
  }
  TTF_Font* latin = TTF_OpenFont(kLatinFont, std::max(8, c.h() / 12));
  SDL_Surface* text = renderGlyphLine(font, latin, bidiVisualLine(label), SDL_Color{40, 40, 70, 255});
  if (latin) TTF_CloseFont(latin);
  TTF_CloseFont(font);
  if (!text) {
    error = std::string("cannot draw the label: ") + TTF_GetError();
    return false;
  }
  const int padX = c.h() / 24, padY = c.h() / 48;
  const int pw = std::min(c.w() - 8, text->w + 2 * padX), ph = text->h + 2 * padY;
  const int px = (c.w() - pw) / 2, py = (c.h() - ph) / 2;
  c.roundedPanel(px, py, pw, ph, static_cast<float>(ph) / 3.0f, Rgb{255, 255, 255}, 0.8f);
  // Text wider than the panel starts at the panel's left edge and runs past its right one.
  SDL_Rect dst{px + (pw - std::min(text->w, pw)) / 2, py + padY, text->w, text->h};
  const int blit = SDL_BlitSurface(text, nullptr, surface, &dst);
  SDL_FreeSurface(text);
  if (blit != 0) {
    error = std::string("cannot place the label: ") + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace

int styleForText(const std::string& text) {
  std::uint32_t h = 2166136261u;
  // An FNV-1a hash over the bytes. The remainder below depends on the palette count, so adding a
  // palette changes the style of existing texts.
  for (unsigned char ch : text) h = (h ^ ch) * 16777619u;
  return static_cast<int>(h % kPalettes.size());
}

bool makePicture(const PictureRequest& request, std::string& error) {
  namespace fs = std::filesystem;
  if (request.width < kMinPictureSide || request.height < kMinPictureSide || request.width > kMaxPictureSide ||
      request.height > kMaxPictureSide) {
    error =
        "picture size out of range (" + std::to_string(kMinPictureSide) + ".." + std::to_string(kMaxPictureSide) + ")";
    return false;
  }
  std::string ext = fs::path(request.outPath).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  const bool jpeg = ext == ".jpg" || ext == ".jpeg";
  if (!jpeg && ext != ".png") {
    error = "picture file must end in .jpg, .jpeg or .png: " + request.outPath;
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, request.width, request.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    error = std::string("cannot make a surface: ") + SDL_GetError();
    return false;
  }
  Canvas canvas(surface);
  drawScene(canvas, request.style);
  // A failed label does not fail the picture: the reason goes to stderr and error is cleared, so
  // the caller does not take it for a failed save.
  if (!request.label.empty() && !drawLabel(surface, canvas, request.label, error)) {
    std::fprintf(stderr, "picture: label left out (%s)\n", error.c_str());
    error.clear();
  }
  std::error_code ec;
  const fs::path out(request.outPath);
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  // Saving under a second name in the same folder leaves an older picture untouched until the new
  // one is complete.
  const std::string part = request.outPath + ".part";
  // The format comes from the requested ending, as the temporary name ends in .part.
  const int saved = jpeg ? IMG_SaveJPG(surface, part.c_str(), 90) : IMG_SavePNG(surface, part.c_str());
  SDL_FreeSurface(surface);
  if (saved != 0) {
    error = "cannot save " + request.outPath + ": " + IMG_GetError();
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, out, ec);
  if (ec) {
    // The message is built before the clean-up, which overwrites ec.
    error = "cannot move " + part + " into place: " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace kh::studio
