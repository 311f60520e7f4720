/*
 * Draws the current scene of a control's movie, either straight into the software renderer's
 * surface or through SDL draw calls. draw works out the clip and the map to output pixels and
 * picks the path; both paths then walk the same item list in drawItems. On the SDL path without a
 * software renderer, shapes gather in verts_ and indices_, and flush must send them before
 * anything else is drawn or the clip changes. outline_, rects_ and the vertex lists are scratch
 * storage shared between calls.
 */
#include "frontend/movie_draw.h"

#include <algorithm>
#include <cmath>

#include "frontend/text_render.h"

namespace kh {

namespace {

// The colour's own alpha times the item's, rounded: 0x80 at 0.5 gives 64. Factors outside 0 to 1
// are clamped, so the result fits a byte.
std::uint8_t alphaOf(std::uint32_t argb, float alpha) {
  return static_cast<std::uint8_t>(std::lround(static_cast<float>(argb >> 24) * std::clamp(alpha, 0.0f, 1.0f)));
}

SDL_Color colorOf(std::uint32_t argb, float alpha) {
  return SDL_Color{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
                   alphaOf(argb, alpha)};
}

// The colour with its alpha times alpha, as 0xAARRGGBB.
std::uint32_t withAlpha(std::uint32_t argb, float alpha) {
  return (std::uint32_t{alphaOf(argb, alpha)} << 24) | (argb & 0xffffffu);
}

// Pixel p is on a stretch [from, to) when its centre p + 0.5 is.
int firstPixel(double from) { return static_cast<int>(std::ceil(std::clamp(from, -1e9, 1e9) - 0.5)); }

}  // namespace

// When the renderer's info cannot be read, software_ stays false and shapes go out as triangles.
MovieDrawer::MovieDrawer(SDL_Renderer* renderer, FontCache& fonts, std::string persianFont, std::string latinFont)
    : r_(renderer), fonts_(fonts), persianFont_(std::move(persianFont)), latinFont_(std::move(latinFont)) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Must run while the renderer still exists, since the textures belong to it.
MovieDrawer::~MovieDrawer() {
  for (auto& [k, p] : pictures_)
    if (p.t.tex) SDL_DestroyTexture(p.t.tex);
  for (auto& [k, t] : texts_)
    if (t.tex) SDL_DestroyTexture(t.tex);
}

// False means there is no scene to show; a movie that is wholly clipped away still returns true.
// The locked playback is held for the whole call, so it cannot go away while its scene is read.
bool MovieDrawer::draw(const Control& holder, double ox, double oy, double kx, double ky) {
  auto playback = holder.movie.lock();
  const MovieScene* scene = playback ? playback->scene() : nullptr;
  if (!scene || !scene->movie) return false;
  ++drawNo_;
  const MovieData& m = *scene->movie;

  SDL_FRect stage{static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(m.width * kx),
                  static_cast<float>(m.height * ky)};
  // A negative scale mirrors the movie: x 100 with width -50 becomes x 50 with width 50. toOutput
  // keeps the sign, so the content itself stays mirrored.
  if (stage.w < 0) stage.x += stage.w, stage.w = -stage.w;
  if (stage.h < 0) stage.y += stage.h, stage.h = -stage.h;
  // The stage's pixels, within whatever clip is in force.
  const int x0 = firstPixel(stage.x), y0 = firstPixel(stage.y);
  // Both edges are rounded by the same rule, so stages that touch neither overlap nor leave a gap:
  // 10.4 to 30.4 covers pixels 10 to 29.
  SDL_Rect clip{x0, y0, std::max(0, firstPixel(static_cast<double>(stage.x) + stage.w) - x0),
                std::max(0, firstPixel(static_cast<double>(stage.y) + stage.h) - y0)};
  if (SDL_RenderIsClipEnabled(r_) == SDL_TRUE) {
    SDL_Rect outer{}, both{};
    SDL_RenderGetClipRect(r_, &outer);
    if (!SDL_IntersectRect(&clip, &outer, &both)) return true;  // entirely clipped away
    clip = both;
  }
  if (clip.w <= 0 || clip.h <= 0) return true;
  const auto fkx = static_cast<float>(kx), fky = static_cast<float>(ky);
  const Affine toOutput{fkx, 0, 0, fky, static_cast<float>(ox), static_cast<float>(oy)};

  // If the raster refuses to begin, control falls through and the same scene is drawn by SDL
  // calls.
  if (SDL_Surface* target = directTarget()) {
    // What the renderer has queued lies beneath the movie.
    SDL_RenderFlush(r_);
    if (raster_.begin(target, clip)) {
      drawDirect(*scene, clip, toOutput);
      raster_.end();
      trim();
      return true;
    }
  }
  drawWithRenderer(*scene, clip, stage, toOutput);
  trim();
  return true;
}

// Gives the surface only when pixels written to it land where the renderer would put them: a
// software renderer, no texture as render target, equal sizes and a format the raster supports.
// Otherwise null, which selects the SDL path.
SDL_Surface* MovieDrawer::directTarget() const {
  if (!software_ || !target_ || SDL_GetRenderTarget(r_) != nullptr) return nullptr;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) != 0 || w != target_->w || h != target_->h) return nullptr;
  return SurfaceRaster::supports(target_->format) ? target_ : nullptr;
}

void MovieDrawer::drawDirect(const MovieScene& scene, const SDL_Rect& clip, const Affine& stage) {
  const MovieData& m = *scene.movie;
  if (raster_.format() != rasterFormat_) {
    rasterPictures_.clear();  // prepared for another byte order
    rasterFormat_ = raster_.format();
  }
  if (m.background >> 24) raster_.fillRect(clip, m.background);
  drawItems(scene, stage, /*direct=*/true);
}

// Sets the clip for the movie and puts the caller's back at the end. clip_ keeps a copy because
// fillSpans cuts its rows to it.
void MovieDrawer::drawWithRenderer(const MovieScene& scene, const SDL_Rect& clip, const SDL_FRect& stageRect,
                                   const Affine& stage) {
  const MovieData& m = *scene.movie;
  SDL_Rect oldClip{};
  const bool hadClip = SDL_RenderIsClipEnabled(r_) == SDL_TRUE;
  if (hadClip) SDL_RenderGetClipRect(r_, &oldClip);
  SDL_RenderSetClipRect(r_, &clip);
  clip_ = clip;
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  if (m.background >> 24) {
    SDL_Color bg = colorOf(m.background, 1);
    SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, bg.a);
    // An opaque fill gives the same pixels without blending, which spares reading what lies
    // beneath.
    if (bg.a == 255) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(r_, &stageRect);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }
  drawItems(scene, stage, /*direct=*/false);
  // The queued triangles have to go out while the movie's clip is still set; after the restore
  // they could spill outside the stage.
  flush();
  if (hadClip) SDL_RenderSetClipRect(r_, &oldClip);
  else SDL_RenderSetClipRect(r_, nullptr);
}

// Items are painted in list order, so later ones cover earlier ones. The direct path skips the
// triangle queue and needs no flush between kinds.
void MovieDrawer::drawItems(const MovieScene& scene, const Affine& stage, bool direct) {
  const MovieData& m = *scene.movie;
  for (const MovieDrawItem& item : scene.items) {
    if (!item.shape) continue;
    // The item's own map applies first, then the one from stage to output.
    const Affine a = stage.after(Affine{item.a, item.b, item.c, item.d, item.tx, item.ty});
    const MovieShape& s = *item.shape;
    switch (s.kind) {
      case MovieShapeKind::Rect:
      case MovieShapeKind::Ellipse:
      case MovieShapeKind::Polygon:
        if (direct) {
          outlineOf(s, a);
          raster_.fillPolygon(outline_.data(), outline_.size(), withAlpha(s.color, item.alpha));
        } else {
          fillShape(s, a, item.alpha);
        }
        break;
      case MovieShapeKind::Picture:
        // An index outside the movie's picture list draws nothing.
        if (s.picture >= 0 && static_cast<std::size_t>(s.picture) < m.pictures.size()) {
          const auto& image = m.pictures[static_cast<std::size_t>(s.picture)].image;
          if (direct) drawPictureDirect(s, a, image, item.alpha);
          else drawPicture(s, a, image, item.alpha);
        }
        break;
      case MovieShapeKind::Text:
        if (direct) drawTextDirect(s, a, item.alpha);
        else drawText(s, a, item.alpha);
        break;
    }
  }
}

// The box map shrinks or stretches the picture to the shape: a 200-pixel-wide picture on a box 50
// wide gets a factor of 0.25. The item's map is then applied on top.
void MovieDrawer::drawPictureDirect(const MovieShape& s, const Affine& m, const std::shared_ptr<const Image>& image,
                                    float alpha) {
  const RasterPicture* p = pictureRaster(image);
  if (!p) return;
  // Picture pixels onto the shape's box.
  Affine box{s.w / static_cast<float>(p->w), 0, 0, s.h / static_cast<float>(p->h), s.x, s.y};
  raster_.drawPicture(*p, m.after(box), alphaOf(0xff000000u, alpha));
}

void MovieDrawer::drawPicture(const MovieShape& s, const Affine& m, const std::shared_ptr<const Image>& image,
                              float alpha) {
  const Tex* t = pictureTexture(image);
  if (!t) return;
  // Shapes queued so far lie beneath this picture, so they must be drawn first.
  flush();
  texturedQuad(t->tex, m, s.x, s.y, s.w, s.h, SDL_Color{255, 255, 255, alphaOf(0xff000000u, alpha)});
}

// The mask is looked up by text and size alone; the colour comes in when it is drawn, so a line
// that fades or changes colour can use the same mask.
void MovieDrawer::drawTextDirect(const MovieShape& s, const Affine& m, float alpha) {
  if (s.text.empty() || alphaOf(s.color, alpha) == 0) return;
  const int px = textPixelSize(s, m);
  const RasterMask* mask = px ? textMask(s.text, px) : nullptr;
  if (!mask) return;
  const TextBox t = placeText(s, px, mask->w, mask->h);
  Affine box{t.w / static_cast<float>(mask->w), 0, 0, t.h / static_cast<float>(mask->h), t.x, t.y};
  raster_.drawMask(*mask, m.after(box), withAlpha(s.color, alpha));
}

// Points of a circle of radius 1, made once for each n. The first point is not repeated at the
// end, so users close the ring themselves. Finish with the reference before the next call, which
// may resize circles_.
const std::vector<SDL_FPoint>& MovieDrawer::unitCircle(int n) {
  if (circles_.size() <= static_cast<std::size_t>(n)) circles_.resize(static_cast<std::size_t>(n) + 1);
  auto& c = circles_[static_cast<std::size_t>(n)];
  if (c.empty()) {
    for (int i = 0; i < n; ++i) {
      double t = 6.283185307179586 * i / n;
      c.push_back({static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))});
    }
  }
  return c;
}

// Leaves the shape's corners, in output pixels, in outline_, replacing those of the previous
// shape. Kinds without an outline leave it empty.
void MovieDrawer::outlineOf(const MovieShape& s, const Affine& m) {
  outline_.clear();
  switch (s.kind) {
    case MovieShapeKind::Rect:
      outline_ = {m.apply(s.x, s.y), m.apply(s.x + s.w, s.y), m.apply(s.x + s.w, s.y + s.h), m.apply(s.x, s.y + s.h)};
      break;
    case MovieShapeKind::Ellipse: {
      const float rx = s.w / 2, ry = s.h / 2, cx = s.x + rx, cy = s.y + ry;
      for (const SDL_FPoint& p : unitCircle(ellipseSegments(rx, ry, m)))
        outline_.push_back(m.apply(cx + rx * p.x, cy + ry * p.y));
      break;
    }
    case MovieShapeKind::Polygon:
      for (const auto& p : s.points) outline_.push_back(m.apply(p.x, p.y));
      break;
    default:
      break;
  }
}

// With a software renderer the shape is drawn at once as pixel rows; otherwise its triangles join
// the queue and appear at the next flush.
void MovieDrawer::fillShape(const MovieShape& s, const Affine& m, float alpha) {
  SDL_Color col = colorOf(s.color, alpha);
  if (col.a == 0) return;
  if (software_) {
    outlineOf(s, m);
    fillSpans(outline_, col);
    return;
  }
  // Indices count from the start of the whole queue, so each shape's are shifted by the vertices
  // already there. With 8 queued, a rectangle uses 8, 9, 10 and 8, 10, 11.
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
      const auto& circle = unitCircle(ellipseSegments(rx, ry, m));
      const auto n = static_cast<int>(circle.size());
      vertex(cx, cy);
      for (const SDL_FPoint& p : circle) vertex(cx + rx * p.x, cy + ry * p.y);
      // A fan around the centre at base. The remainder closes it: with 12 points, the last
      // triangle joins base + 12 back to base + 1.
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
  // Checked after a whole shape, since a flush in the middle of one would empty the vertices its
  // base refers to.
  if (verts_.size() > 16384) flush();
}

int MovieDrawer::ellipseSegments(float rx, float ry, const Affine& m) {
  // Enough segments for a smooth outline at the drawn size.
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  float n = (rx + ry) * scale * 0.5f;
  // Radii 40 and 20 at scale 2 give 60 segments; radii 5 and 5 at scale 1 give 5, raised to 12.
  // The cap of 1000 and the finite test come before the cast, because converting a float outside
  // int's range is undefined.
  return std::isfinite(n) ? std::clamp(static_cast<int>(std::min(n, 1000.0f)), 12, 96) : 12;
}

// Covers the polygon with one-pixel-high rectangles, each running from a up to but not including
// b, and sends them in one call. drawWithRenderer must have set clip_ before.
void MovieDrawer::fillSpans(const std::vector<SDL_FPoint>& poly, SDL_Color col) {
  rects_.clear();
  SpanScanner scanner;
  scanner.scan(poly.data(), poly.size(), clip_, [this](int y, int a, int b) {
    rects_.push_back(SDL_Rect{a, y, b - a, 1});
  });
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
  // Cleared even when there are no indices, as a polygon without triangles still leaves its
  // vertices behind.
  verts_.clear();
  indices_.clear();
}

void MovieDrawer::texturedQuad(SDL_Texture* tex, const Affine& m, float x, float y, float w, float h, SDL_Color color) {
  // The software renderer copies a scaled (and turned) texture far faster than it fills
  // textured triangles; a map without shear is such a copy.
  const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  // The two axes must stay at right angles within about a thousandth, whatever their lengths. The
  // positive determinant rules out a mirrored map, which a turn alone cannot express.
  const bool noShear = std::fabs(m.a * m.c + m.b * m.d) <= 1e-3f * sx * sy && m.a * m.d - m.b * m.c > 0;
  if (software_ && noShear && sx > 0 && sy > 0) {
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    SDL_FPoint centre = m.apply(x + w / 2, y + h / 2);
    // The box is laid out unturned around the mapped centre, because SDL turns a copy about the
    // middle of its target when given no centre.
    SDL_FRect dst{centre.x - w * sx / 2, centre.y - h * sy / 2, w * sx, h * sy};
    if (m.b == 0 && m.c == 0) {
      SDL_RenderCopyF(r_, tex, nullptr, &dst);
    } else {
      // The angle of the mapped x axis: a = 0 with b = 1 gives 90 degrees, clockwise on screen as
      // SDL counts it.
      double degrees = std::atan2(m.b, m.a) * 180.0 / 3.14159265358979;
      SDL_RenderCopyExF(r_, tex, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
    }
    // The texture is used again for other items, so this item's tint and alpha must not stay on
    // it.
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

int MovieDrawer::textPixelSize(const MovieShape& s, const Affine& m) {
  // Output pixels per shape unit, for the size the line is rendered at.
  float unit = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  float size = s.fontSize * unit;
  // Too small to read, or not a usable number: 0 tells the callers to draw no text.
  if (!std::isfinite(size) || size < 3.5f) return 0;
  int px = static_cast<int>(std::lround(std::min(size, 1000.0f)));
  // Rendered at a few sizes only (then scaled to the exact one), so a line that grows or
  // shrinks frame by frame is not laid out again at every frame.
  px = px < 16 ? px : px < 48 ? (px + 2) / 4 * 4 : (px + 4) / 8 * 8;
  // A size of 21.6 rounds to 22 and then to 24, while 50 becomes 48 and sizes below 16 stay as
  // they are. Anything above 400 is rendered at 400 and stretched.
  return std::min(px, 400);
}

MovieDrawer::TextBox MovieDrawer::placeText(const MovieShape& s, int pixelSize, int texW, int texH) {
  TextBox t;
  float perUnit = static_cast<float>(pixelSize) / s.fontSize;
  t.w = static_cast<float>(texW) / perUnit;
  t.h = static_cast<float>(texH) / perUnit;
  // Too wide a line shrinks in both directions to keep its proportions: 100 units in a box of 80
  // are scaled by 0.8. A box without width sets no limit.
  if (s.w > 0 && t.w > s.w) {
    float k = s.w / t.w;
    t.w *= k;
    t.h *= k;
  }
  t.x = s.x + (s.w - t.w) / 2;
  if (s.align == MovieAlign::Left) t.x = s.x;
  else if (s.align == MovieAlign::Right) t.x = s.x + s.w - t.w;
  // Centred vertically, so a line taller than its box sticks out equally above and below.
  t.y = s.y + (s.h - t.h) / 2;
  return t;
}

void MovieDrawer::drawText(const MovieShape& s, const Affine& m, float alpha) {
  if (s.text.empty()) return;
  SDL_Color col = colorOf(s.color, alpha);
  if (col.a == 0) return;
  const int px = textPixelSize(s, m);
  const Tex* tex = px ? textTexture(s.text, px) : nullptr;
  if (!tex) return;
  const TextBox t = placeText(s, px, tex->w, tex->h);
  // Done after the early returns, so a line that draws nothing does not break up the queue.
  flush();
  texturedQuad(tex->tex, m, t.x, t.y, t.w, t.h, col);
}

}  // namespace kh
