#include "frontend/movie_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kh {

namespace {

// Every byte of v times k (0..255) / 255, rounded: two bytes at a time in 16-bit lanes.
inline std::uint32_t mulBytes(std::uint32_t v, std::uint32_t k) {
  std::uint32_t rb = (v & 0x00ff00ffu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  std::uint32_t ag = ((v >> 8) & 0x00ff00ffu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return rb | ag;
}

// Every byte from p towards q by f / 256 (f 0..256).
inline std::uint32_t lerpBytes(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  std::uint32_t rb = (((p & 0x00ff00ffu) * g + (q & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
  std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * g + ((q >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
  return rb | ag;
}

// Four pixels at a time through the compiler's vector types (SSE2 on x86, NEON on ARM).
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint16_t Lanes16 __attribute__((vector_size(32)));

// Pixels p[0..n) set to colour.
inline void fillPixels(std::uint32_t* p, int n, std::uint32_t colour) {
  const std::uint32_t four[4] = {colour, colour, colour, colour};
  int x = 0;
  for (; x + 4 <= n; x += 4) std::memcpy(p + x, four, 16);
  for (; x < n; ++x) p[x] = colour;
}

// p[i] = src + p[i] * keep / 255 for every byte (src premultiplied, keep = 255 - its alpha).
inline void blendPixels(std::uint32_t* p, int n, std::uint32_t src, std::uint32_t keep) {
  const std::uint32_t four[4] = {src, src, src, src};
  Bytes16 s;
  std::memcpy(&s, four, 16);
  const Lanes16 k = Lanes16{} + static_cast<std::uint16_t>(keep);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Bytes16 d;
    std::memcpy(&d, p + x, 16);
    Lanes16 t = __builtin_convertvector(d, Lanes16) * k + 128;
    t = (t + (t >> 8)) >> 8;
    Bytes16 out = __builtin_convertvector(t, Bytes16) + s;
    std::memcpy(p + x, &out, 16);
  }
  for (; x < n; ++x) p[x] = src + mulBytes(p[x], keep);
}

// The byte position (0, 8, 16, 24) of an 8-bit channel mask; -1 for another mask.
int byteShift(std::uint32_t mask) {
  for (int s = 0; s < 32; s += 8)
    if (mask == (0xffu << s)) return s;
  return -1;
}

// Texture coordinates are 16.16 fixed point within this range (pictures are at most 4096
// pixels a side); a span that maps farther out, or a map that puts more texels than this
// in one output pixel, belongs to a picture squashed to less than a pixel.
constexpr float kMaxTexel = 30000;

}  // namespace

bool Affine::inverse(Affine& out) const {
  const float det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  const float k = 1 / det;
  out.a = d * k;
  out.b = -b * k;
  out.c = -c * k;
  out.d = a * k;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return std::isfinite(out.a) && std::isfinite(out.b) && std::isfinite(out.c) && std::isfinite(out.d) &&
         std::isfinite(out.tx) && std::isfinite(out.ty);
}

Affine Affine::after(const Affine& in) const {
  return Affine{a * in.a + c * in.b, b * in.a + d * in.b,        a * in.c + c * in.d,
                b * in.c + d * in.d, a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
}

bool SurfaceRaster::supports(const SDL_PixelFormat* f) {
  if (!f || f->BytesPerPixel != 4 || f->palette) return false;
  int r = byteShift(f->Rmask), g = byteShift(f->Gmask), b = byteShift(f->Bmask);
  if (r < 0 || g < 0 || b < 0 || r == g || g == b || r == b) return false;
  if (f->Amask == 0) return true;
  int a = byteShift(f->Amask);
  return a >= 0 && a != r && a != g && a != b;
}

bool SurfaceRaster::begin(SDL_Surface* s, const SDL_Rect& clip) {
  end();
  if (!s || !s->pixels || !supports(s->format)) return false;
  SDL_Rect whole{0, 0, s->w, s->h};
  if (!SDL_IntersectRect(&clip, &whole, &clip_)) return false;
  if (SDL_MUSTLOCK(s)) {
    if (SDL_LockSurface(s) != 0) return false;
    locked_ = true;
  }
  s_ = s;
  format_ = s->format->format;
  rShift_ = byteShift(s->format->Rmask);
  gShift_ = byteShift(s->format->Gmask);
  bShift_ = byteShift(s->format->Bmask);
  // Without an alpha channel the fourth byte blends like one; nothing reads it.
  aShift_ = s->format->Amask ? byteShift(s->format->Amask) : 48 - rShift_ - gShift_ - bShift_;
  return true;
}

void SurfaceRaster::end() {
  if (s_ && locked_) SDL_UnlockSurface(s_);
  s_ = nullptr;
  locked_ = false;
}

std::uint32_t SurfaceRaster::pack(std::uint32_t argb) const {
  return (((argb >> 16) & 0xffu) << rShift_) | (((argb >> 8) & 0xffu) << gShift_) | ((argb & 0xffu) << bShift_) |
         (0xffu << aShift_);
}

void SurfaceRaster::preparePicture(const std::uint32_t* argb, int w, int h, int pitchPixels, RasterPicture& out) const {
  out.w = w;
  out.h = h;
  out.px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = argb + static_cast<std::ptrdiff_t>(y) * pitchPixels;
    std::uint32_t* dst = out.px.data() + static_cast<std::ptrdiff_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = src[x], a = p >> 24;
      // The colour with its alpha byte at 255, times alpha: premultiplied, alpha kept.
      dst[x] = a == 255 ? pack(p) : mulBytes(pack(p), a);
    }
  }
}

void SurfaceRaster::fillRect(const SDL_Rect& r, std::uint32_t argb) {
  SDL_Rect box{};
  const std::uint32_t alpha = argb >> 24;
  if (!s_ || alpha == 0 || !SDL_IntersectRect(&r, &clip_, &box)) return;
  const std::uint32_t colour = pack(argb);
  if (alpha == 255) {
    for (int y = box.y; y < box.y + box.h; ++y) fillPixels(row(y) + box.x, box.w, colour);
    return;
  }
  const std::uint32_t src = mulBytes(colour, alpha), keep = 255 - alpha;
  for (int y = box.y; y < box.y + box.h; ++y) blendPixels(row(y) + box.x, box.w, src, keep);
}

void SurfaceRaster::fillPolygon(const SDL_FPoint* pts, std::size_t n, std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  if (!s_ || alpha == 0) return;
  const std::uint32_t colour = pack(argb);
  if (alpha == 255) {
    scanner_.scan(pts, n, clip_, [&](int y, int x0, int x1) { fillPixels(row(y) + x0, x1 - x0, colour); });
    return;
  }
  const std::uint32_t src = mulBytes(colour, alpha), keep = 255 - alpha;
  scanner_.scan(pts, n, clip_, [&](int y, int x0, int x1) { blendPixels(row(y) + x0, x1 - x0, src, keep); });
}

// Every output pixel whose centre lies on the texels' quad (w x h texels mapped to output
// pixels by toOutput), with the bilinear taps at its centre: the four neighbouring texels,
// clamped at the edges, and the weights of the right and lower ones (0..255).
template <class Shade>
void SurfaceRaster::sampleBilinear(int w, int h, const Affine& toOutput, Shade&& shade) {
  Affine back;
  if (w <= 0 || h <= 0 || !toOutput.inverse(back)) return;
  const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
  const SDL_FPoint quad[4] = {toOutput.apply(0, 0), toOutput.apply(fw, 0), toOutput.apply(fw, fh),
                              toOutput.apply(0, fh)};
  const int maxX = w - 1, maxY = h - 1;
  if (!(std::fabs(back.a) < kMaxTexel && std::fabs(back.b) < kMaxTexel)) return;  // less than a pixel
  const auto ds = static_cast<std::int64_t>(std::llround(back.a * 65536.0f));
  const auto dt = static_cast<std::int64_t>(std::llround(back.b * 65536.0f));
  scanner_.scan(quad, 4, clip_, [&](int y, int x0, int x1) {
    // Texture coordinates of the first pixel's centre, less half a texel (bilinear taps).
    const float cx = static_cast<float>(x0) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    const float s0 = back.a * cx + back.c * cy + back.tx - 0.5f, t0 = back.b * cx + back.d * cy + back.ty - 0.5f;
    if (!(std::fabs(s0) < kMaxTexel && std::fabs(t0) < kMaxTexel)) return;
    auto s = static_cast<std::int64_t>(std::llround(s0 * 65536.0f));
    auto t = static_cast<std::int64_t>(std::llround(t0 * 65536.0f));
    std::uint32_t* out = row(y);
    for (int x = x0; x < x1; ++x, s += ds, t += dt) {
      const std::int64_t sx = s >> 16, ty = t >> 16;
      BilinearTaps taps;
      taps.xa = static_cast<int>(std::clamp<std::int64_t>(sx, 0, maxX));
      taps.xb = static_cast<int>(std::clamp<std::int64_t>(sx + 1, 0, maxX));
      taps.rowA = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(ty, 0, maxY)) * w;
      taps.rowB = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(ty + 1, 0, maxY)) * w;
      taps.fx = (static_cast<std::uint32_t>(s) >> 8) & 0xffu;
      taps.fy = (static_cast<std::uint32_t>(t) >> 8) & 0xffu;
      shade(out[x], taps);
    }
  });
}

void SurfaceRaster::drawPicture(const RasterPicture& pic, const Affine& toOutput, std::uint8_t alpha) {
  if (!s_ || alpha == 0) return;
  const std::uint32_t* px = pic.px.data();
  const int aShift = aShift_;
  sampleBilinear(pic.w, pic.h, toOutput, [&](std::uint32_t& out, const BilinearTaps& k) {
    const std::uint32_t p00 = px[k.rowA + k.xa], p10 = px[k.rowA + k.xb], p01 = px[k.rowB + k.xa],
                        p11 = px[k.rowB + k.xb];
    if ((p00 | p10 | p01 | p11) == 0) return;  // clear all round (premultiplied)
    std::uint32_t c = lerpBytes(lerpBytes(p00, p10, k.fx), lerpBytes(p01, p11, k.fx), k.fy);
    if (alpha != 255) c = mulBytes(c, alpha);
    const std::uint32_t a = (c >> aShift) & 0xffu;
    if (a == 255) out = c;
    else if (a != 0) out = c + mulBytes(out, 255 - a);
  });
}

void SurfaceRaster::drawMask(const RasterMask& m, const Affine& toOutput, std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  if (!s_ || alpha == 0) return;
  const std::uint8_t* cov = m.a.data();
  const std::uint32_t colour = pack(argb);
  sampleBilinear(m.w, m.h, toOutput, [&](std::uint32_t& out, const BilinearTaps& k) {
    const std::uint32_t c00 = cov[k.rowA + k.xa], c10 = cov[k.rowA + k.xb], c01 = cov[k.rowB + k.xa],
                        c11 = cov[k.rowB + k.xb];
    if ((c00 | c10 | c01 | c11) == 0) return;
    const std::uint32_t top = c00 * (256 - k.fx) + c10 * k.fx, bottom = c01 * (256 - k.fx) + c11 * k.fx;
    const std::uint32_t c = (top * (256 - k.fy) + bottom * k.fy) >> 16;  // 0..255
    if (c == 0) return;
    const std::uint32_t a = alpha == 255 ? c : (c * alpha + 127) / 255;
    if (a == 255) out = colour;
    else if (a != 0) out = mulBytes(colour, a) + mulBytes(out, 255 - a);
  });
}

}  // namespace kh
