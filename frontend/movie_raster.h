// Movie drawing straight into the pixels of a software renderer's surface: SDL's software
// renderer fills a blended rectangle at several nanoseconds a pixel and makes a new rotated
// surface for every turned texture, so movies on it are filled here instead, row by row.
//
// Any surface of 32 bits a pixel with 8-bit channels is drawn on (ARGB8888 offscreen, the
// window's XRGB8888 or another order). Colours blend as SDL blends them (out = src * a +
// dst * (1 - a) for every channel, the alpha channel too); pictures and text lines are kept
// premultiplied in the surface's byte order and sampled bilinearly, clamped at their edges.
// A pixel is covered when its centre lies inside the outline (even-odd), as SDL's own
// geometry does it; nothing is drawn outside the clip.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <SDL.h>

namespace kh {

// A map to output pixels: X = a*u + c*v + tx, Y = b*u + d*v + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  SDL_FPoint apply(float u, float v) const { return {a * u + c * v + tx, b * u + d * v + ty}; }
  // The map that undoes this one; false when it squashes the plane to a line.
  bool inverse(Affine& out) const;
  // First `inner`, then this map.
  Affine after(const Affine& inner) const;
};

// Pixels premultiplied by their alpha, in the byte order of the surface they are drawn on.
struct RasterPicture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
};

// Coverage 0..255 of a text line, tinted with the text's colour when drawn.
struct RasterMask {
  int w = 0, h = 0;
  std::vector<std::uint8_t> a;
};

// Walks a closed outline row by row: span(y, x0, x1) for the pixels [x0, x1) of row y whose
// centres lie inside it (even-odd), within clip. Keeps its buffers between outlines.
class SpanScanner {
 public:
  template <class Span>
  void scan(const SDL_FPoint* pts, std::size_t n, const SDL_Rect& clip, Span&& span);

 private:
  struct Edge {
    int top, bottom;  // pixel rows whose centres it crosses
    float x, dxdy;    // x at the current row's centre, and per row
  };
  std::vector<Edge> edges_;
  std::vector<Edge*> active_;
  std::vector<float> xs_;
};

class SurfaceRaster {
 public:
  // Whether pixels of this format are drawn here (32 bits, 8-bit channels).
  static bool supports(const SDL_PixelFormat* format);

  // Starts drawing into s within clip (cut to the surface); false when s cannot be drawn
  // on or nothing of it is inside the clip. Locks the surface when it must be.
  bool begin(SDL_Surface* s, const SDL_Rect& clip);
  void end();
  // The pixel format drawn on (prepared pictures belong to it).
  std::uint32_t format() const { return format_; }

  // argb: the colour as 0xAARRGGBB with its alpha as the blend's.
  void fillRect(const SDL_Rect& r, std::uint32_t argb);
  void fillPolygon(const SDL_FPoint* pts, std::size_t n, std::uint32_t argb);
  // toOutput maps picture pixels (0..w, 0..h) to output pixels; alpha 0..255 on top.
  void drawPicture(const RasterPicture& p, const Affine& toOutput, std::uint8_t alpha);
  void drawMask(const RasterMask& m, const Affine& toOutput, std::uint32_t argb);

  // 0xAARRGGBB pixels (not premultiplied) made ready for drawing on the current format.
  void preparePicture(const std::uint32_t* argb, int w, int h, int pitchPixels, RasterPicture& out) const;

 private:
  // The four texels around an output pixel's centre: rows (as offsets) and columns, and
  // the weights 0..255 of the right column and the lower row.
  struct BilinearTaps {
    std::ptrdiff_t rowA = 0, rowB = 0;
    int xa = 0, xb = 0;
    std::uint32_t fx = 0, fy = 0;
  };
  // shade(outputPixel, taps) for every pixel within the clip that w x h texels cover
  // through toOutput (nothing for a map that squashes them to less than a pixel).
  template <class Shade>
  void sampleBilinear(int w, int h, const Affine& toOutput, Shade&& shade);
  std::uint32_t pack(std::uint32_t argb) const;  // opaque colour in the surface's order
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s_->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s_->pitch);
  }

  SDL_Surface* s_ = nullptr;
  bool locked_ = false;
  std::uint32_t format_ = 0;
  int rShift_ = 16, gShift_ = 8, bShift_ = 0, aShift_ = 24;  // aShift_: the fourth byte when no alpha
  SDL_Rect clip_{};
  SpanScanner scanner_;
};

template <class Span>
void SpanScanner::scan(const SDL_FPoint* poly, std::size_t n, const SDL_Rect& clip, Span&& span) {
  if (n < 3 || clip.w <= 0 || clip.h <= 0) return;
  edges_.clear();
  const auto clipTop = static_cast<float>(clip.y), clipBottom = static_cast<float>(clip.y + clip.h - 1);
  for (std::size_t i = 0; i < n; ++i) {
    SDL_FPoint p = poly[i], q = poly[(i + 1) % n];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
    if (p.y == q.y) continue;
    if (p.y > q.y) std::swap(p, q);
    // Rows whose centre y + 0.5 lies in [p.y, q.y), within the clip (compared as floats:
    // a far-away point is no integer).
    const float top = std::max(std::ceil(p.y - 0.5f), clipTop);
    const float bottom = std::min(std::ceil(q.y - 0.5f) - 1, clipBottom);
    if (top > bottom) continue;
    const float dxdy = (q.x - p.x) / (q.y - p.y);
    if (!std::isfinite(dxdy)) continue;  // rises by next to nothing: crosses no centre
    edges_.push_back({static_cast<int>(top), static_cast<int>(bottom), p.x + (top + 0.5f - p.y) * dxdy, dxdy});
  }
  if (edges_.empty()) return;
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
  active_.clear();
  std::size_t next = 0;
  const auto clipLeft = static_cast<float>(clip.x), clipRight = static_cast<float>(clip.x + clip.w);
  for (int y = edges_.front().top; next < edges_.size() || !active_.empty(); ++y) {
    while (next < edges_.size() && edges_[next].top == y) active_.push_back(&edges_[next++]);
    active_.erase(std::remove_if(active_.begin(), active_.end(), [y](const Edge* e) { return e->bottom < y; }),
                  active_.end());
    if (active_.empty()) {
      if (next < edges_.size()) y = edges_[next].top - 1;
      continue;
    }
    xs_.clear();
    for (Edge* e : active_) {
      xs_.push_back(e->x);
      e->x += e->dxdy;
    }
    if (xs_.size() == 2) {
      if (xs_[1] < xs_[0]) std::swap(xs_[0], xs_[1]);
    } else {
      std::sort(xs_.begin(), xs_.end());
    }
    // Even-odd: pixels whose centre lies between a pair of crossings.
    for (std::size_t i = 0; i + 1 < xs_.size(); i += 2) {
      const float a = std::max(clipLeft, std::ceil(xs_[i] - 0.5f));
      const float b = std::min(clipRight, std::ceil(xs_[i + 1] - 0.5f));
      if (b > a) span(y, static_cast<int>(a), static_cast<int>(b));
    }
  }
}

}  // namespace kh
