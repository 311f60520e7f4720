#include "frontend/movie_draw.h"

#include <algorithm>
#include <cmath>

#include "frontend/text_render.h"

namespace kh {

namespace {

SDL_Color colorOf(std::uint32_t argb, float alpha) {
  auto a = static_cast<float>(argb >> 24) * std::clamp(alpha, 0.0f, 1.0f);
  return SDL_Color{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
                   static_cast<Uint8>(std::lround(a))};
}

bool hasArabicScript(const std::string& utf8) {
  for (char32_t cp : utf8CodePoints(utf8))
    if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
        (cp >= 0xFE70 && cp <= 0xFEFF))
      return true;
  return false;
}

constexpr std::size_t kMaxTextTextures = 256;

}  // namespace

MovieDrawer::MovieDrawer(SDL_Renderer* renderer, FontCache& fonts, std::string persianFont, std::string latinFont)
    : r_(renderer), fonts_(fonts), persianFont_(std::move(persianFont)), latinFont_(std::move(latinFont)) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

MovieDrawer::~MovieDrawer() {
  for (auto& [k, p] : pictures_)
    if (p.t.tex) SDL_DestroyTexture(p.t.tex);
  for (auto& [k, t] : texts_)
    if (t.tex) SDL_DestroyTexture(t.tex);
}

bool MovieDrawer::draw(const Control& holder, double ox, double oy, double kx, double ky) {
  auto playback = holder.movie.lock();
  const MovieScene* scene = playback ? playback->scene() : nullptr;
  if (!scene || !scene->movie) return false;
  ++drawNo_;
  const MovieData& m = *scene->movie;

  SDL_FRect stage{static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(m.width * kx),
                  static_cast<float>(m.height * ky)};
  if (stage.w < 0) stage.x += stage.w, stage.w = -stage.w;
  if (stage.h < 0) stage.y += stage.h, stage.h = -stage.h;
  // Clip to the stage within whatever clip is in force.
  SDL_Rect oldClip{};
  bool hadClip = SDL_RenderIsClipEnabled(r_) == SDL_TRUE;
  if (hadClip) SDL_RenderGetClipRect(r_, &oldClip);
  SDL_Rect clip{static_cast<int>(std::floor(stage.x)), static_cast<int>(std::floor(stage.y)),
                static_cast<int>(std::ceil(stage.x + stage.w) - std::floor(stage.x)),
                static_cast<int>(std::ceil(stage.y + stage.h) - std::floor(stage.y))};
  if (hadClip) {
    SDL_Rect both{};
    if (!SDL_IntersectRect(&clip, &oldClip, &both)) return true;  // entirely clipped away
    clip = both;
  }
  SDL_RenderSetClipRect(r_, &clip);
  clip_ = clip;
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);

  if (m.background >> 24) {
    SDL_Color bg = colorOf(m.background, 1);
    SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderFillRectF(r_, &stage);
  }
  const auto fkx = static_cast<float>(kx), fky = static_cast<float>(ky);
  for (const MovieDrawItem& item : scene->items) {
    if (!item.shape) continue;
    Affine a{fkx * item.a, fky * item.b, fkx * item.c, fky * item.d, static_cast<float>(ox) + fkx * item.tx,
             static_cast<float>(oy) + fky * item.ty};
    const MovieShape& s = *item.shape;
    switch (s.kind) {
      case MovieShapeKind::Rect:
      case MovieShapeKind::Ellipse:
      case MovieShapeKind::Polygon:
        fillShape(s, a, item.alpha);
        break;
      case MovieShapeKind::Picture:
        if (s.picture >= 0 && static_cast<std::size_t>(s.picture) < m.pictures.size()) {
          if (const Tex* t = pictureTexture(m.pictures[static_cast<std::size_t>(s.picture)].image)) {
            flush();
            texturedQuad(t->tex, a, s.x, s.y, s.w, s.h, SDL_Color{255, 255, 255, colorOf(0xff000000, item.alpha).a});
          }
        }
        break;
      case MovieShapeKind::Text:
        drawText(s, a, item.alpha);
        break;
    }
  }
  flush();
  if (hadClip) SDL_RenderSetClipRect(r_, &oldClip);
  else SDL_RenderSetClipRect(r_, nullptr);
  trim();
  return true;
}

void MovieDrawer::fillShape(const MovieShape& s, const Affine& m, float alpha) {
  SDL_Color col = colorOf(s.color, alpha);
  if (col.a == 0) return;
  if (software_) {
    outline_.clear();
    switch (s.kind) {
      case MovieShapeKind::Rect:
        outline_ = {m.apply(s.x, s.y), m.apply(s.x + s.w, s.y), m.apply(s.x + s.w, s.y + s.h), m.apply(s.x, s.y + s.h)};
        break;
      case MovieShapeKind::Ellipse: {
        float rx = s.w / 2, ry = s.h / 2, cx = s.x + rx, cy = s.y + ry;
        int n = ellipseSegments(rx, ry, m);
        for (int i = 0; i < n; ++i) {
          float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
          outline_.push_back(m.apply(cx + rx * std::cos(t), cy + ry * std::sin(t)));
        }
        break;
      }
      case MovieShapeKind::Polygon:
        for (const auto& p : s.points) outline_.push_back(m.apply(p.x, p.y));
        break;
      default:
        break;
    }
    fillSpans(outline_, col);
    return;
  }
  auto base = static_cast<int>(verts_.size());
  auto vertex = [&](float u, float v) { verts_.push_back(SDL_Vertex{m.apply(u, v), col, {0, 0}}); };
  switch (s.kind) {
    case MovieShapeKind::Rect:
      vertex(s.x, s.y);
      vertex(s.x + s.w, s.y);
      vertex(s.x + s.w, s.y + s.h);
      vertex(s.x, s.y + s.h);
      indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      break;
    case MovieShapeKind::Ellipse: {
      float rx = s.w / 2, ry = s.h / 2, cx = s.x + rx, cy = s.y + ry;
      int n = ellipseSegments(rx, ry, m);
      vertex(cx, cy);
      for (int i = 0; i < n; ++i) {
        float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        vertex(cx + rx * std::cos(t), cy + ry * std::sin(t));
      }
      for (int i = 0; i < n; ++i) indices_.insert(indices_.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
      break;
    }
    case MovieShapeKind::Polygon:
      for (const auto& p : s.points) vertex(p.x, p.y);
      for (std::uint16_t t : s.triangles) indices_.push_back(base + t);
      break;
    default:
      break;
  }
  if (verts_.size() > 16384) flush();
}

int MovieDrawer::ellipseSegments(float rx, float ry, const Affine& m) {
  // Enough segments for a smooth outline at the drawn size.
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  return std::clamp(static_cast<int>((rx + ry) * scale * 0.5f), 12, 96);
}

void MovieDrawer::fillSpans(const std::vector<SDL_FPoint>& poly, SDL_Color col) {
  const std::size_t n = poly.size();
  if (n < 3) return;
  // Edges that cross a pixel row's centre, from top to bottom, walked row by row.
  edges_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    SDL_FPoint p = poly[i], q = poly[(i + 1) % n];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
    if (p.y == q.y) continue;
    if (p.y > q.y) std::swap(p, q);
    // Rows whose centre y + 0.5 lies in [p.y, q.y).
    int top = static_cast<int>(std::ceil(p.y - 0.5f)), bottom = static_cast<int>(std::ceil(q.y - 0.5f)) - 1;
    top = std::max(top, clip_.y);
    bottom = std::min(bottom, clip_.y + clip_.h - 1);
    if (top > bottom) continue;
    float dxdy = (q.x - p.x) / (q.y - p.y);
    edges_.push_back({top, bottom, p.x + (static_cast<float>(top) + 0.5f - p.y) * dxdy, dxdy});
  }
  if (edges_.empty()) return;
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
  rects_.clear();
  active_.clear();
  std::size_t next = 0;
  const int clipLeft = clip_.x, clipRight = clip_.x + clip_.w;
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
    std::sort(xs_.begin(), xs_.end());
    // Even-odd: pixels whose centre lies between a pair of crossings.
    for (std::size_t i = 0; i + 1 < xs_.size(); i += 2) {
      int a = std::max(clipLeft, static_cast<int>(std::ceil(xs_[i] - 0.5f)));
      int b = std::min(clipRight, static_cast<int>(std::ceil(xs_[i + 1] - 0.5f)));
      if (b > a) rects_.push_back(SDL_Rect{a, y, b - a, 1});
    }
  }
  if (rects_.empty()) return;
  SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
  if (col.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRects(r_, rects_.data(), static_cast<int>(rects_.size()));
  if (col.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void MovieDrawer::flush() {
  if (!indices_.empty()) {
    SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }
  verts_.clear();
  indices_.clear();
}

void MovieDrawer::texturedQuad(SDL_Texture* tex, const Affine& m, float x, float y, float w, float h,
                               SDL_Color color) {
  // The software renderer copies a scaled (and turned) texture far faster than it fills
  // textured triangles; a map without shear is such a copy.
  const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  const bool noShear = std::fabs(m.a * m.c + m.b * m.d) <= 1e-3f * sx * sy && m.a * m.d - m.b * m.c > 0;
  if (software_ && noShear && sx > 0 && sy > 0) {
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    SDL_FPoint centre = m.apply(x + w / 2, y + h / 2);
    SDL_FRect dst{centre.x - w * sx / 2, centre.y - h * sy / 2, w * sx, h * sy};
    if (m.b == 0 && m.c == 0) {
      SDL_RenderCopyF(r_, tex, nullptr, &dst);
    } else {
      double degrees = std::atan2(m.b, m.a) * 180.0 / 3.14159265358979;
      SDL_RenderCopyExF(r_, tex, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
    }
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return;
  }
  SDL_Vertex v[4] = {{m.apply(x, y), color, {0, 0}},
                     {m.apply(x + w, y), color, {1, 0}},
                     {m.apply(x + w, y + h), color, {1, 1}},
                     {m.apply(x, y + h), color, {0, 1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, tex, v, 4, idx, 6);
}

void MovieDrawer::drawText(const MovieShape& s, const Affine& m, float alpha) {
  if (s.text.empty()) return;
  SDL_Color col = colorOf(s.color, alpha);
  if (col.a == 0) return;
  // Output pixels per shape unit, for the size the line is rendered at.
  float unit = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  int px = static_cast<int>(std::lround(s.fontSize * unit));
  if (px < 4) return;
  // Rendered at a few sizes only (then scaled to the exact one), so a line that grows or
  // shrinks frame by frame is not laid out again at every frame.
  px = px < 16 ? px : px < 48 ? (px + 2) / 4 * 4 : (px + 4) / 8 * 8;
  px = std::min(px, 400);
  const Tex* t = textTexture(s.text, px);
  if (!t) return;
  float perUnit = static_cast<float>(px) / s.fontSize;
  float w = static_cast<float>(t->w) / perUnit, h = static_cast<float>(t->h) / perUnit;
  if (s.w > 0 && w > s.w) {
    float k = s.w / w;
    w *= k;
    h *= k;
  }
  float x = s.x + (s.w - w) / 2;
  if (s.align == MovieAlign::Left) x = s.x;
  else if (s.align == MovieAlign::Right) x = s.x + s.w - w;
  float y = s.y + (s.h - h) / 2;
  flush();
  texturedQuad(t->tex, m, x, y, w, h, col);
}

const MovieDrawer::Tex* MovieDrawer::pictureTexture(const std::shared_ptr<const Image>& image) {
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() < static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
    return nullptr;
  auto it = pictures_.find(image.get());
  if (it != pictures_.end() && it->second.image.lock() == image) {
    it->second.t.lastUse = drawNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  if (it != pictures_.end()) {
    if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
    pictures_.erase(it);
  }
  PictureTex entry;
  entry.image = image;
  entry.t.lastUse = drawNo_;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image->pixels.data()), image->width,
                                                      image->height, 32, image->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (s) {
    entry.t.tex = SDL_CreateTextureFromSurface(r_, s);
    if (entry.t.tex) {
      SDL_SetTextureBlendMode(entry.t.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(entry.t.tex, SDL_ScaleModeLinear);
    }
    entry.t.w = image->width;
    entry.t.h = image->height;
    SDL_FreeSurface(s);
  }
  auto& slot = pictures_[image.get()] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

const MovieDrawer::Tex* MovieDrawer::textTexture(const std::string& text, int pixelSize) {
  std::string key = std::to_string(pixelSize) + '\x1f' + text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUse = drawNo_;
    return it->second.tex ? &it->second : nullptr;
  }
  // Drawn white and tinted by the vertex colour, so one texture serves every colour.
  const SDL_Color white{255, 255, 255, 255};
  TTF_Font* latin = fonts_.get(latinFont_, pixelSize);
  SDL_Surface* s = hasArabicScript(text)
                       ? renderGlyphLine(fonts_.get(persianFont_, pixelSize), latin, bidiVisualLine(text), white)
                       : renderUtf8Line(latin, text, white);
  Tex t;
  t.lastUse = drawNo_;
  if (s) {
    t.tex = SDL_CreateTextureFromSurface(r_, s);
    if (t.tex) {
      SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    }
    t.w = s->w;
    t.h = s->h;
    SDL_FreeSurface(s);
  }
  auto& slot = texts_[key] = t;
  return slot.tex ? &slot : nullptr;
}

void MovieDrawer::trim() {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.image.expired()) {
      if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
  if (texts_.size() <= kMaxTextTextures) return;
  // Lines not drawn in the last few draws go first (a text growing frame by frame makes a
  // texture per size).
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (drawNo_ - it->second.lastUse > 4) {
      if (it->second.tex) SDL_DestroyTexture(it->second.tex);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kh
