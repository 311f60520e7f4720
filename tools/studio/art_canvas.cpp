#include "tools/studio/art_canvas.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace kh::studio::art {

namespace {
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float roundBoxSdf(float px, float py, float x, float y, float w, float h, float r) {
  float cx = x + w / 2, cy = y + h / 2;
  r = std::min({r, w / 2, h / 2});
  float qx = std::abs(px - cx) - (w / 2 - r), qy = std::abs(py - cy) - (h / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
}  // namespace

Rgba hex(std::uint32_t rgb, float alpha) {
  return Rgba{static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
              static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}
Rgba mix(const Rgba& a, const Rgba& b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Rgba lighter(const Rgba& c, float k) {
  return Rgba{c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}
Rgba darker(const Rgba& c, float k) { return Rgba{c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a}; }
Rgba withAlpha(const Rgba& c, float a) { return Rgba{c.r, c.g, c.b, a}; }

Canvas::Canvas(int w, int h)
    : w_(std::max(1, w)), h_(std::max(1, h)), px_(static_cast<std::size_t>(w_) * h_ * 4, 0.0f) {}

void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float a = clamp01(c.a * coverage);
  if (a <= 0) return;
  float* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
  p[0] = c.r * a + p[0] * (1 - a);
  p[1] = c.g * a + p[1] * (1 - a);
  p[2] = c.b * a + p[2] * (1 - a);
  p[3] = a + p[3] * (1 - a);
}

void Canvas::paint(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
                   const std::function<Rgba(float, float)>& colour) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1)) + 1),
      iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      float cov = clamp01(0.5f - sdf(fx, fy));
      if (cov > 0) blend(x, y, colour(fx, fy), cov);
    }
}

void Canvas::verticalGradient(const Rgba& top, const Rgba& bottom) {
  for (int y = 0; y < h_; ++y) {
    Rgba c = mix(top, bottom, static_cast<float>(y) / static_cast<float>(std::max(1, h_ - 1)));
    for (int x = 0; x < w_; ++x) blend(x, y, c, 1);
  }
}

void Canvas::glow(float cx, float cy, float radius, const Rgba& c) {
  int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(w_ - 1, static_cast<int>(cx + radius));
  int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(h_ - 1, static_cast<int>(cy + radius));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = (static_cast<float>(x) - cx) / radius, dy = (static_cast<float>(y) - cy) / radius;
      float d = 1 - std::sqrt(dx * dx + dy * dy);
      if (d > 0) blend(x, y, c, d * d);
    }
}

void Canvas::disc(float cx, float cy, float r, const Rgba& c) {
  paint(
      cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
      [&](float, float) { return c; });
}

void Canvas::discGradient(float cx, float cy, float r, const Rgba& top, const Rgba& bottom) {
  paint(
      cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
      [&](float, float y) { return mix(top, bottom, clamp01((y - (cy - r)) / (2 * r))); });
}

void Canvas::ring(float cx, float cy, float r, float width, const Rgba& c) {
  float o = r + width / 2;
  paint(
      cx - o, cy - o, cx + o, cy + o,
      [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - width / 2; },
      [&](float, float) { return c; });
}

void Canvas::roundBox(float x, float y, float w, float h, float radius, const Rgba& c) {
  paint(
      x, y, x + w, y + h, [=](float px, float py) { return roundBoxSdf(px, py, x, y, w, h, radius); },
      [&](float, float) { return c; });
}

void Canvas::roundBoxGradient(float x, float y, float w, float h, float radius, const Rgba& top, const Rgba& bottom) {
  paint(
      x, y, x + w, y + h, [=](float px, float py) { return roundBoxSdf(px, py, x, y, w, h, radius); },
      [&](float, float py) { return mix(top, bottom, clamp01((py - y) / std::max(1.0f, h))); });
}

void Canvas::stroke(float x0, float y0, float x1, float y1, float width, const Rgba& c) {
  float hw = width / 2;
  float dx = x1 - x0, dy = y1 - y0, len2 = std::max(1e-6f, dx * dx + dy * dy);
  paint(
      std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw,
      [=](float px, float py) {
        float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
        return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - hw;
      },
      [&](float, float) { return c; });
}

void Canvas::polygon(const std::vector<Pt>& pts, const Rgba& c) {
  if (pts.size() < 3) return;
  float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (auto& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  auto inside = [&](float px, float py) {
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      if ((pts[i].y > py) != (pts[j].y > py) &&
          px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        in = !in;
    }
    return in;
  };
  int ix0 = std::max(0, static_cast<int>(x0) - 1), ix1 = std::min(w_ - 1, static_cast<int>(x1) + 1);
  int iy0 = std::max(0, static_cast<int>(y0) - 1), iy1 = std::min(h_ - 1, static_cast<int>(y1) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                     static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4))
            ++hits;
      if (hits) blend(x, y, c, static_cast<float>(hits) / 16.0f);
    }
}

std::vector<Pt> starPoints(float cx, float cy, float outer, float inner, int points, float turn) {
  std::vector<Pt> pts;
  for (int i = 0; i < points * 2; ++i) {
    float a = turn - static_cast<float>(M_PI) / 2 +
              static_cast<float>(i) * static_cast<float>(M_PI) / static_cast<float>(points);
    float r = i % 2 ? inner : outer;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

void Canvas::star(float cx, float cy, float outer, float inner, const Rgba& c, float turn) {
  polygon(starPoints(cx, cy, outer, inner, 5, turn), c);
}

bool Canvas::text(const std::string& fontFile, int pixelSize, const std::string& utf8, float cx, float cy,
                  const Rgba& c) {
  if (!TTF_WasInit() && TTF_Init() != 0) return false;
  TTF_Font* f = TTF_OpenFont(fontFile.c_str(), pixelSize);
  if (!f) return false;
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  TTF_CloseFont(f);
  if (!s) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return false;
  int ox = static_cast<int>(cx - static_cast<float>(argb->w) / 2),
      oy = static_cast<int>(cy - static_cast<float>(argb->h) / 2);
  for (int y = 0; y < argb->h; ++y) {
    auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) blend(ox + x, oy + y, c, static_cast<float>(row[x] >> 24) / 255.0f);
  }
  SDL_FreeSurface(argb);
  return true;
}

Image Canvas::toImage() const {
  Image img;
  img.width = w_;
  img.height = h_;
  img.pixels.resize(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_));
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      const float* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
      float a = p[3];
      auto ch = [&](float v) { return static_cast<std::uint32_t>(std::lround(clamp01(a > 0 ? v / a : 0) * 255)); };
      img.pixels[static_cast<std::size_t>(y) * w_ + x] =
          (static_cast<std::uint32_t>(std::lround(clamp01(a) * 255)) << 24) | (ch(p[0]) << 16) | (ch(p[1]) << 8) |
          ch(p[2]);
    }
  }
  return img;
}

bool Canvas::savePng(const std::string& path, std::string& error) const {
  Image img = toImage();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), w_, h_, 32, w_ * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    error = IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace kh::studio::art
