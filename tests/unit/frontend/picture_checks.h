// Checks of a drawn picture against what a pupil should see: a control's art picture at
// its place on the stage, and ink of a text inside its field's box.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "frontend/renderer.h"
#include "platform/display/screen_document.h"

namespace kh::test {

// A picture as 0xAARRGGBB pixels, row after row.
struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[static_cast<std::size_t>(y) * w + x];
  }
};

inline Picture fromSurface(SDL_Surface* s) {
  Picture p;
  if (!s) return p;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return p;
  p.w = argb->w;
  p.h = argb->h;
  p.px.resize(static_cast<std::size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * argb->pitch);
    std::copy(row, row + p.w, p.px.begin() + static_cast<std::ptrdiff_t>(y) * p.w);
  }
  SDL_FreeSurface(argb);
  return p;
}

// The picture file of an art key of the document.
inline Picture artPicture(const ScreenDocument& doc, const std::filesystem::path& assets, const std::string& key) {
  auto it = doc.art.find(key);
  if (it == doc.art.end()) {
    ADD_FAILURE() << "no art named " << key;
    return {};
  }
  SDL_Surface* s = IMG_Load((assets / it->second).string().c_str());
  if (!s) ADD_FAILURE() << "cannot load " << it->second;
  Picture p = fromSurface(s);
  SDL_FreeSurface(s);
  return p;
}

inline Picture snapshot(const OffscreenRenderer& off) { return fromSurface(off.surface()); }

inline bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
      return false;
  return true;
}

// Of the art's opaque pixels, sampled on a grid, whose place on the stage (the art drawn
// into `place`) lies inside `visible`: how many were sampled and how many of the drawn
// pixels there match the art (one of the drawn pixels next to the place, for art drawn
// stretched a little).
struct ArtSeen {
  int sampled = 0, matching = 0;
  double share() const { return sampled ? static_cast<double>(matching) / sampled : 0; }
};

inline ArtSeen artSeen(const Picture& drawn, const Picture& art, const Rect& place, const Rect& visible,
                       int tolerance = 10, int step = 5) {
  ArtSeen seen;
  if (art.w <= 0 || art.h <= 0) return seen;
  for (int ay = step / 2; ay < art.h; ay += step)
    for (int ax = step / 2; ax < art.w; ax += step) {
      std::uint32_t a = art.at(ax, ay);
      if ((a >> 24) != 0xff) continue;  // edges and halos blend with what lies below
      double sx = place.x + (ax + 0.5) * place.w / art.w, sy = place.y + (ay + 0.5) * place.h / art.h;
      if (!visible.contains(sx, sy)) continue;
      ++seen.sampled;
      bool match = false;
      for (int dy = -1; dy <= 1 && !match; ++dy)
        for (int dx = -1; dx <= 1 && !match; ++dx)
          match = near(drawn.at(static_cast<int>(sx) + dx, static_cast<int>(sy) + dy), a, tolerance);
      if (match) ++seen.matching;
    }
  return seen;
}

// Pixels that differ between two pictures of the same stage, inside and outside a box.
struct Ink {
  int inside = 0, outside = 0;
};

inline Ink inkBetween(const Picture& with, const Picture& without, const Rect& box) {
  Ink ink;
  for (int y = 0; y < with.h; ++y)
    for (int x = 0; x < with.w; ++x) {
      if (near(with.at(x, y), without.at(x, y), 24)) continue;
      if (box.contains(x + 0.5, y + 0.5)) ++ink.inside;
      else ++ink.outside;
    }
  return ink;
}

inline int luma(std::uint32_t argb) {
  return static_cast<int>(((argb >> 16) & 0xff) * 3 + ((argb >> 8) & 0xff) * 6 + (argb & 0xff)) / 10;
}

// Mean brightness of a box of the picture.
inline double meanLuma(const Picture& p, const Rect& box) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x) {
      sum += luma(p.at(x, y));
      ++n;
    }
  return n ? sum / n : 0;
}

}  // namespace kh::test
