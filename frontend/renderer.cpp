#include "frontend/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <SDL_image.h>

#include "frontend/glyph_table.h"
#include "frontend/movie_draw.h"
#include "platform/media/picture_loader.h"

namespace kh {

namespace {

SDL_Color toColor(std::uint32_t argb) {
  return SDL_Color{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
                   static_cast<Uint8>(argb >> 24)};
}

bool opaquePixels(const Uint32* row0, int w, int h, int pitchBytes) {
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(row0) +
                                                      static_cast<std::ptrdiff_t>(y) * pitchBytes);
    for (int x = 0; x < w; ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

// True when every pixel of the surface is fully opaque, so it can be copied without
// blending (much cheaper for the software renderer, e.g. for full-screen backgrounds).
bool fullyOpaque(SDL_Surface* s) {
  if (!s->format->Amask) return true;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888)
    return opaquePixels(static_cast<const Uint32*>(s->pixels), s->w, s->h, s->pitch);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return false;
  bool opaque = true;
  SDL_LockSurface(argb);
  opaque = opaquePixels(static_cast<const Uint32*>(argb->pixels), argb->w, argb->h, argb->pitch);
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return opaque;
}

// A texture of the surface's pixels. Pictures load in the byte order of their files
// (ABGR for PNG); copying those onto the output would convert every pixel on every frame,
// so they are converted once here: opaque ones to the output's own format (a plain copy
// then), the others to ARGB8888, which SDL blends onto its outputs on a fast path.
SDL_Texture* textureFrom(SDL_Renderer* r, SDL_Surface* s, Uint32 outputFormat) {
  if (!s) return nullptr;
  bool opaque = fullyOpaque(s);
  Uint32 want = opaque && outputFormat != SDL_PIXELFORMAT_UNKNOWN ? outputFormat : Uint32{SDL_PIXELFORMAT_ARGB8888};
  SDL_Surface* converted = s->format->format == want ? s : SDL_ConvertSurfaceFormat(s, want, 0);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, converted ? converted : s);
  if (converted && converted != s) SDL_FreeSurface(converted);
  if (t) {
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

// An art file decoded to ARGB by the picture decoder the banner uses (PNGs through our
// own reader), as a surface that holds the image's pixels; nullptr and why on failure.
struct ArtSurface {
  std::shared_ptr<Image> image;
  SDL_Surface* surface = nullptr;
  ArtSurface() = default;
  ArtSurface(const ArtSurface&) = delete;
  ArtSurface& operator=(const ArtSurface&) = delete;
  ~ArtSurface() { SDL_FreeSurface(surface); }
};

bool loadArt(const std::filesystem::path& file, ArtSurface& out, std::string& error) {
  out.image = decodePicture(file, error);
  if (!out.image) return false;
  out.surface = SDL_CreateRGBSurfaceWithFormatFrom(out.image->pixels.data(), out.image->width, out.image->height, 32,
                                                   out.image->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!out.surface) error = SDL_GetError();
  return out.surface != nullptr;
}

void reportOnce(const std::string& what) {
  static std::set<std::string> reported;
  if (reported.insert(what).second) std::fprintf(stderr, "renderer: %s\n", what.c_str());
}

bool intersects(const SDL_FRect& a, const SDL_FRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_FRect toF(const SDL_Rect& r) {
  return SDL_FRect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

// The pressed look when the art has no "#2" picture: this much smaller and darker.
constexpr double kPressedScale = 0.94;
constexpr int kPressedShade = 190;  // of 255
// Art textures not drawn in the last frames are dropped while they hold more than this.
constexpr std::size_t kArtBudgetBytes = std::size_t{12} << 20;

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, const ScreenDocument& doc, std::filesystem::path assetsDir,
                   std::uint32_t outputFormat)
    : r_(renderer),
      doc_(doc),
      assets_(std::move(assetsDir)),
      glyphs_(GlyphTable::standard(assets_)),
      outputFormat_(outputFormat) {
  if (!(IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & IMG_INIT_PNG)) reportOnce(std::string("IMG_Init: ") + IMG_GetError());
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Renderer::~Renderer() { clearCaches(); }

void Renderer::clearCaches() {
  for (auto& [k, t] : art_)
    if (t.t.tex) SDL_DestroyTexture(t.t.tex);
  for (auto& [k, t] : texts_)
    if (t.t.tex) SDL_DestroyTexture(t.t.tex);
  for (auto& [k, t] : scaledArt_)
    if (t.t.tex) SDL_DestroyTexture(t.t.tex);
  scaledArt_.clear();
  for (auto& [k, t] : images_)
    if (t.t.tex) SDL_DestroyTexture(t.t.tex);
  art_.clear();
  texts_.clear();
  images_.clear();
  movies_.reset();
}

void Renderer::draw(const Stage& stage) {
  ++frameNo_;
  drawn_ = 0;
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(r_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
  box_ = Letterbox::fit(stage.width(), stage.height(), ow, oh);
  layoutRect_ =
      SDL_FRect{static_cast<float>(box_.offsetX), static_cast<float>(box_.offsetY),
                static_cast<float>(stage.width() * box_.scale), static_cast<float>(stage.height() * box_.scale)};
  SDL_RenderSetClipRect(r_, nullptr);
  pressed_ = pressedButton(stage);
  drawnMovies_.clear();
  const Cover cover = coverOf(stage, ow, oh);
  rootFrom_ = cover.index;
  if (!cover.wholeOutput) {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  clip_ = SDL_Rect{static_cast<int>(std::floor(layoutRect_.x)), static_cast<int>(std::floor(layoutRect_.y)),
                   static_cast<int>(std::ceil(layoutRect_.w)), static_cast<int>(std::ceil(layoutRect_.h))};
  clipF_ = toF(clip_);
  SDL_RenderSetClipRect(r_, &clip_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  shade_ = 255;
  const Control& root = const_cast<Stage&>(stage).root();
  if (root.visible) {
    // The root's own offset and scale apply like any container's.
    drawControl(root, 0, 0, 1, 1);
  }
  SDL_RenderSetClipRect(r_, nullptr);
  // Pictures of controls that were dropped since the last draw go with them.
  for (auto it = images_.begin(); it != images_.end();) {
    if (it->second.image.expired()) {
      if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
  trimTextCache();
  trimArt();
}

Renderer::Cover Renderer::coverOf(const Stage& stage, int ow, int oh) {
  // The topmost control of the root that hides all drawn before it: shown, opaque all over
  // (its art or run-time picture has no transparency) and over the whole layout area, such
  // as a screen's background or the start-up banner over the intro's. What lies beneath it
  // is neither drawn nor decoded; one that also covers the letterbox bars leaves nothing of
  // the last frame to clear.
  Cover cover;
  const Control& root = const_cast<Stage&>(stage).root();
  if (!root.visible || root.scrollRect || root.x != 0 || root.y != 0 || root.scaleX != 1 || root.scaleY != 1)
    return cover;
  const auto& children = root.children();
  for (std::size_t i = children.size(); i-- > 0;) {
    const Control& c = *children[i];
    if (!c.visible || &c == pressed_ || c.scaleX <= 0 || c.scaleY <= 0) continue;
    const Tex* t = nullptr;
    if (c.kind() == ControlKind::Picture && c.image) t = imageTexture(c.image);
    else if (!c.art.empty() && !c.image) t = artFor(c, c.frame);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (!t || SDL_GetTextureBlendMode(t->tex, &mode) != 0 || mode != SDL_BLENDMODE_NONE) continue;
    const double x0 = box_.offsetX + c.x * box_.scale, y0 = box_.offsetY + c.y * box_.scale;
    const double x1 = x0 + c.width * c.scaleX * box_.scale, y1 = y0 + c.height * c.scaleY * box_.scale;
    if (x0 > layoutRect_.x || y0 > layoutRect_.y || x1 < layoutRect_.x + layoutRect_.w ||
        y1 < layoutRect_.y + layoutRect_.h)
      continue;
    cover.index = i;
    cover.wholeOutput = x0 <= 0 && y0 <= 0 && x1 >= ow && y1 >= oh;
    return cover;
  }
  return cover;
}

const Control* Renderer::pressedButton(const Stage& stage) {
  for (const Control* c = stage.pressedUnderPointer(); c; c = c->parent())
    if (c->kind() == ControlKind::Button || c->kind() == ControlKind::Toggle) return c;
  return nullptr;
}

void Renderer::copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect* dst) {
  if (shade_ == 255) {
    SDL_RenderCopyF(r_, tex, src, dst);
    return;
  }
  SDL_SetTextureColorMod(tex, shade_, shade_, shade_);
  SDL_RenderCopyF(r_, tex, src, dst);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
}

void Renderer::drawControl(const Control& c, double ox, double oy, double sx, double sy) {
  if (!c.visible) return;
  // (ox, oy, sx, sy): the parent's origin and scale in layout coordinates.
  double lx = ox + c.x * sx, ly = oy + c.y * sy;
  double csx = sx * c.scaleX, csy = sy * c.scaleY;
  int frame = c.frame;
  Uint8 outerShade = shade_;
  if (&c == pressed_) {
    if (c.kind() == ControlKind::Button && !c.art.empty() && doc_.art.count(c.art + "#2")) {
      frame = 2;
    } else {
      // Smaller around the centre of its box (its origin when it has none, as planets).
      double cx = lx + c.width * csx / 2, cy = ly + c.height * csy / 2;
      lx = cx - (cx - lx) * kPressedScale;
      ly = cy - (cy - ly) * kPressedScale;
      csx *= kPressedScale;
      csy *= kPressedScale;
      shade_ = static_cast<Uint8>(shade_ * kPressedShade / 255);
    }
  }
  double w = c.width * csx, h = c.height * csy;
  SDL_FRect rect{static_cast<float>(box_.offsetX + lx * box_.scale), static_cast<float>(box_.offsetY + ly * box_.scale),
                 static_cast<float>(w * box_.scale), static_cast<float>(h * box_.scale)};
  if (rect.w < 0) {
    rect.x += rect.w;
    rect.w = -rect.w;
  }
  if (rect.h < 0) {
    rect.y += rect.h;
    rect.h = -rect.h;
  }
  bool onScreen = rect.w > 0 && rect.h > 0 && intersects(rect, clipF_);
  if (onScreen) {
    bool drew = false;
    if (c.kind() == ControlKind::Picture && c.image) {
      if (const Tex* t = imageTexture(c.image)) {
        copy(t->tex, nullptr, &rect);
        drew = true;
      }
    }
    if (!drew && !c.art.empty()) {
      if (const Tex* t = artFor(c, frame)) {
        int dw = static_cast<int>(std::lround(rect.w)), dh = static_cast<int>(std::lround(rect.h));
        if (software_ && (dw != t->w || dh != t->h)) {
          // Stretched once per drawn size, then copied pixel for pixel.
          if (const Tex* scaled = artAtSize(artKey(c, frame), *t, dw, dh)) {
            t = scaled;
            rect.x = std::round(rect.x);
            rect.y = std::round(rect.y);
            rect.w = static_cast<float>(dw);
            rect.h = static_cast<float>(dh);
          }
        }
        copy(t->tex, nullptr, &rect);
        drew = true;
      }
    }
    if (!drew && (c.fill >> 24) != 0) {
      fillRect(rect, c.fill);
      drew = true;
    }
    switch (c.kind()) {
      case ControlKind::Progress:
        drawProgress(c, rect);
        drew = true;
        break;
      case ControlKind::Movie:
        if (!movies_) movies_ = std::make_unique<MovieDrawer>(r_, fonts_, fontFile("persian"), fontFile("latin"));
        movies_->setTarget(outputSurface());
        drawnMovies_[&c] = c.movie;
        if (!movies_->draw(c, box_.offsetX + lx * box_.scale, box_.offsetY + ly * box_.scale, csx * box_.scale,
                           csy * box_.scale))
          drawMoviePlaceholder(c, rect);
        drew = true;
        break;
      default:
        break;
    }
    if (!c.text.empty()) {
      drawText(c, rect, csy);
      drew = true;
    }
    if (drew) ++drawn_;
  }
  drawChildren(c, lx, ly, csx, csy, c.parent() ? 0 : rootFrom_);
  shade_ = outerShade;
}

void Renderer::drawChildren(const Control& c, double lx, double ly, double csx, double csy, std::size_t from) {
  if (c.children().empty()) return;
  if (!c.scrollRect) {
    for (std::size_t i = from; i < c.children().size(); ++i) drawControl(*c.children()[i], lx, ly, csx, csy);
    return;
  }
  // The scroll window: its top-left corner sits at the control's origin; the children
  // move by the window's offset and are clipped to it.
  const Rect& win = *c.scrollRect;
  double x0 = box_.offsetX + lx * box_.scale, y0 = box_.offsetY + ly * box_.scale;
  double x1 = x0 + win.w * csx * box_.scale, y1 = y0 + win.h * csy * box_.scale;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  SDL_Rect window{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
  window.w = static_cast<int>(std::lround(x1)) - window.x;
  window.h = static_cast<int>(std::lround(y1)) - window.y;
  SDL_Rect outer = clip_;
  SDL_FRect outerF = clipF_;
  clip_ = intersect(outer, window);
  if (clip_.w > 0 && clip_.h > 0) {
    clipF_ = toF(clip_);
    SDL_RenderSetClipRect(r_, &clip_);
    for (const auto& child : c.children()) drawControl(*child, lx - win.x * csx, ly - win.y * csy, csx, csy);
    SDL_RenderSetClipRect(r_, &outer);
  }
  clip_ = outer;
  clipF_ = outerF;
}

SDL_Surface* Renderer::outputSurface() const {
  if (!software_) return nullptr;
  if (target_) return target_;
  // A software renderer made for a window draws into the window's surface.
  SDL_Window* window = SDL_RenderGetWindow(r_);
  return window ? SDL_GetWindowSurface(window) : nullptr;
}

std::string Renderer::artKey(const Control& c, int frame) const {
  if (c.kind() == ControlKind::Clip || c.kind() == ControlKind::Toggle || c.kind() == ControlKind::Button) {
    std::string framed = c.art + "#" + std::to_string(frame);
    if (doc_.art.count(framed)) return framed;
  }
  return c.art;
}

const Renderer::Tex* Renderer::artFor(const Control& c, int frame) {
  std::string key = artKey(c, frame);
  if (const Tex* t = artTexture(key)) return t;
  return key != c.art ? artTexture(c.art) : nullptr;
}

std::size_t Renderer::artBytes() const {
  std::size_t n = 0;
  for (const auto& [k, e] : art_) n += static_cast<std::size_t>(e.t.w) * static_cast<std::size_t>(e.t.h) * 4;
  for (const auto& [k, e] : scaledArt_) n += static_cast<std::size_t>(e.t.w) * static_cast<std::size_t>(e.t.h) * 4;
  return n;
}

void Renderer::trimArt() {
  // Pictures of screens left behind go while the art holds more than its budget; the art
  // of the screen shown stays.
  if (artBytes() <= kArtBudgetBytes) return;
  for (auto it = art_.begin(); it != art_.end();) {
    if (it->second.t.tex && frameNo_ - it->second.lastUse > 1) {
      SDL_DestroyTexture(it->second.t.tex);
      it = art_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = scaledArt_.begin(); it != scaledArt_.end();) {
    if (it->second.t.tex && frameNo_ - it->second.lastUse > 1) {
      SDL_DestroyTexture(it->second.t.tex);
      it = scaledArt_.erase(it);
    } else {
      ++it;
    }
  }
}

const Renderer::Tex* Renderer::artAtSize(const std::string& key, const Tex& natural, int w, int h) {
  // Very large or tiny targets are left to the renderer's own stretching.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || natural.w <= 0 || natural.h <= 0) return nullptr;
  std::string sizedKey = key + "@" + std::to_string(w) + "x" + std::to_string(h);
  auto it = scaledArt_.find(sizedKey);
  if (it != scaledArt_.end()) {
    it->second.lastUse = frameNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  CachedTex entry;
  entry.lastUse = frameNo_;
  auto file = doc_.art.find(key);
  if (file != doc_.art.end()) {
    ArtSurface src;
    std::string error;
    SDL_Surface* dst = loadArt(assets_ / file->second, src, error)
                           ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)
                           : nullptr;
    if (dst && SDL_SoftStretchLinear(src.surface, nullptr, dst, nullptr) == 0) {
      entry.t.tex = textureFrom(r_, dst, outputFormat_);
      entry.t.w = w;
      entry.t.h = h;
    }
    SDL_FreeSurface(dst);
  }
  auto& slot = scaledArt_[sizedKey] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

const Renderer::Tex* Renderer::artTexture(const std::string& key) {
  auto it = art_.find(key);
  if (it != art_.end()) {
    it->second.lastUse = frameNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  Tex t;
  auto file = doc_.art.find(key);
  if (file == doc_.art.end()) {
    reportOnce("no art named '" + key + "'");
  } else {
    std::filesystem::path p = assets_ / file->second;
    ArtSurface art;
    std::string error;
    if (!loadArt(p, art, error)) {
      reportOnce("cannot load " + p.string() + ": " + error);
    } else {
      t.tex = textureFrom(r_, art.surface, outputFormat_);
      t.w = art.surface->w;
      t.h = art.surface->h;
    }
  }
  auto& slot = art_[key] = CachedTex{t, frameNo_};
  return slot.t.tex ? &slot.t : nullptr;
}

const Renderer::Tex* Renderer::imageTexture(const std::shared_ptr<const Image>& image) {
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() < static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
    return nullptr;
  auto it = images_.find(image.get());
  if (it != images_.end() && !it->second.image.expired()) return it->second.t.tex ? &it->second.t : nullptr;
  if (it != images_.end()) {
    if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
    images_.erase(it);
  }
  ImageTex entry;
  entry.image = image;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image->pixels.data()), image->width,
                                                      image->height, 32, image->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (s) {
    entry.t.tex = textureFrom(r_, s, outputFormat_);
    entry.t.w = image->width;
    entry.t.h = image->height;
    SDL_FreeSurface(s);
  }
  auto& slot = images_[image.get()] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

std::string Renderer::fontFile(const std::string& key) const {
  auto it = doc_.fonts.find(key);
  if (it == doc_.fonts.end()) it = doc_.fonts.find(key == "persian" ? "glyph" : "latin");
  if (it == doc_.fonts.end()) return "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
  std::filesystem::path p(it->second);
  return p.is_absolute() ? p.string() : (assets_ / p).string();
}

const Renderer::Tex* Renderer::textTexture(const Control& c, int pixelSize) {
  std::string key;
  key.reserve(c.text.size() + c.font.size() + 24);
  key += c.font;
  key += '\x1f';
  key += std::to_string(pixelSize);
  key += '\x1f';
  key += std::to_string(c.color);
  key += '\x1f';
  key += c.text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUse = frameNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  SDL_Color color = toColor(c.color);
  SDL_Surface* s = nullptr;
  TTF_Font* latin = fonts_.get(fontFile("latin"), pixelSize);
  if (c.font == "glyph") {
    s = renderGlyphLine(fonts_.get(fontFile("glyph"), pixelSize), latin, glyphs_.codePoints(c.text), color);
  } else if (c.font == "persian") {
    s = renderGlyphLine(fonts_.get(fontFile("persian"), pixelSize), latin, bidiVisualLine(c.text), color);
  } else {
    s = renderUtf8Line(fonts_.get(fontFile(c.font), pixelSize), c.text, color);
  }
  CachedTex entry;
  entry.lastUse = frameNo_;
  if (s) {
    entry.t.tex = textureFrom(r_, s, outputFormat_);
    entry.t.w = s->w;
    entry.t.h = s->h;
    SDL_FreeSurface(s);
  }
  auto& slot = texts_[key] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

void Renderer::drawText(const Control& c, const SDL_FRect& r, double sy) {
  int pixelSize = static_cast<int>(std::lround(c.fontSize * std::abs(sy) * box_.scale));
  if (pixelSize < 4) return;
  const Tex* t = textTexture(c, pixelSize);
  if (!t) return;
  float w = static_cast<float>(t->w), h = static_cast<float>(t->h);
  // A line wider than its field is shrunk to fit rather than cut off.
  if (r.w > 0 && w > r.w) {
    float k = r.w / w;
    w *= k;
    h *= k;
  }
  SDL_FRect dst{r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
  if (c.align == "left") dst.x = r.x;
  else if (c.align == "right") dst.x = r.x + r.w - w;
  copy(t->tex, nullptr, &dst);
}

void Renderer::fillRect(const SDL_FRect& r, std::uint32_t argb) {
  SDL_Color col = toColor(argb);
  if (shade_ != 255) {
    col.r = static_cast<Uint8>(col.r * shade_ / 255);
    col.g = static_cast<Uint8>(col.g * shade_ / 255);
    col.b = static_cast<Uint8>(col.b * shade_ / 255);
  }
  SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
  SDL_RenderFillRectF(r_, &r);
}

namespace {
// Draws the first `part` (0..1) of a bar texture into r, keeping its rounded ends round:
// the end caps (half the texture's height wide) are not stretched, the middle is. A bar
// that fills from the right starts at its right end and grows to the left.
void drawBar(SDL_Renderer* r, SDL_Texture* tex, int tw, int th, const SDL_FRect& dst, double part, bool fromRight) {
  float cap = std::min(dst.h / 2, dst.w / 2);
  int srcCap = std::min(th / 2, tw / 2);
  float shown = static_cast<float>(dst.w * part);
  SDL_Rect sl{0, 0, srcCap, th}, sm{srcCap, 0, std::max(1, tw - 2 * srcCap), th}, sr{tw - srcCap, 0, srcCap, th};
  // Offsets along the bar from its starting end; mirrored for a bar that fills from the right.
  auto piece = [&](const SDL_Rect& src, float from, float width) {
    SDL_FRect d{fromRight ? dst.x + dst.w - from - width : dst.x + from, dst.y, width, dst.h};
    SDL_RenderCopyF(r, tex, &src, &d);
  };
  piece(fromRight ? sr : sl, 0, std::min(cap, shown));
  float mid = std::min(shown, dst.w - cap) - cap;
  if (mid > 0) piece(sm, cap, mid);
  if (shown > dst.w - cap) piece(fromRight ? sl : sr, dst.w - cap, cap);
}
}  // namespace

void Renderer::drawProgress(const Control& c, const SDL_FRect& r) {
  double v = std::clamp(c.progressValue(), 0.0, 1.0);
  const bool fromRight = c.align == "right";
  auto bar = [&](const Tex* t, double part) {
    if (shade_ != 255) SDL_SetTextureColorMod(t->tex, shade_, shade_, shade_);
    drawBar(r_, t->tex, t->w, t->h, r, part, fromRight);
    if (shade_ != 255) SDL_SetTextureColorMod(t->tex, 255, 255, 255);
  };
  if (c.art.empty()) {
    if (const Tex* track = doc_.art.count("progress_track") ? artTexture("progress_track") : nullptr) bar(track, 1.0);
    else fillRect(r, 0x80203050);
  }
  if (v <= 0) return;
  if (const Tex* fill = doc_.art.count("progress_fill") ? artTexture("progress_fill") : nullptr) {
    bar(fill, v);
  } else {
    const float w = static_cast<float>(r.w * v);
    fillRect(SDL_FRect{fromRight ? r.x + r.w - w : r.x, r.y, w, r.h}, (c.fill >> 24) ? c.fill : 0xff4cc26a);
  }
}

void Renderer::drawMoviePlaceholder(const Control& c, const SDL_FRect& r) {
  if (c.art.empty() && !(c.fill >> 24)) fillRect(r, 0xff101828);
  // A soft play triangle in the middle, so an empty holder reads as "a movie goes here".
  float s = std::min(r.w, r.h) * 0.18f, cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  SDL_Color col{255, 255, 255, 90};
  SDL_Vertex v[3] = {
      {{cx - s * 0.6f, cy - s}, col, {0, 0}}, {{cx - s * 0.6f, cy + s}, col, {0, 0}}, {{cx + s, cy}, col, {0, 0}}};
  SDL_RenderGeometry(r_, nullptr, v, 3, nullptr, 0);
  if (auto m = c.movie.lock(); m && m->totalFrames() > 0) {
    double k = std::clamp(static_cast<double>(m->currentFrame()) / m->totalFrames(), 0.0, 1.0);
    fillRect(SDL_FRect{r.x, r.y + r.h - 4, static_cast<float>(r.w * k), 4}, 0xc0ffffff);
  }
}

namespace {
// Drops entries not drawn in the last few frames once a cache holds more than limit.
void trimUnused(std::unordered_map<std::string, Renderer::CachedTex>& cache, std::uint64_t frameNo, std::size_t limit) {
  if (cache.size() <= limit) return;
  for (auto it = cache.begin(); it != cache.end();) {
    if (frameNo - it->second.lastUse > 2) {
      if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}
}  // namespace

void Renderer::trimTextCache() {
  trimUnused(texts_, frameNo_, 512);
  trimUnused(scaledArt_, frameNo_, 256);
}

OffscreenRenderer::OffscreenRenderer(const ScreenDocument& doc, const std::filesystem::path& assetsDir) {
  int w = std::max(1, static_cast<int>(std::lround(doc.width)));
  int h = std::max(1, static_cast<int>(std::lround(doc.height)));
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    reportOnce(std::string("offscreen surface: ") + SDL_GetError());
    return;
  }
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    reportOnce(std::string("software renderer: ") + SDL_GetError());
    return;
  }
  renderer_ = std::make_unique<Renderer>(sdl_, doc, assetsDir, SDL_PIXELFORMAT_ARGB8888);
  renderer_->setTargetSurface(surface_);
}

OffscreenRenderer::~OffscreenRenderer() {
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::draw(const Stage& stage) {
  if (!renderer_) return;
  renderer_->draw(stage);
  SDL_RenderPresent(sdl_);
}

std::uint32_t OffscreenRenderer::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  const auto* row =
      static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

bool OffscreenRenderer::savePng(const std::string& pngPath, std::string& error) const {
  if (!surface_ || !renderer_) {
    error = "no offscreen surface";
    return false;
  }
  std::error_code ec;
  auto parent = std::filesystem::path(pngPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (IMG_SavePNG(surface_, pngPath.c_str()) != 0) {
    error = std::string("cannot write ") + pngPath + ": " + IMG_GetError();
    return false;
  }
  return true;
}

bool renderStageToPng(const Stage& stage, const ScreenDocument& doc, const std::filesystem::path& assetsDir,
                      const std::string& pngPath, std::string& error) {
  OffscreenRenderer off(doc, assetsDir);
  if (!off.ok()) {
    error = "cannot make an offscreen renderer";
    return false;
  }
  off.draw(stage);
  return off.savePng(pngPath, error);
}

}  // namespace kh
