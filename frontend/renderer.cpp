// The draw walk: the shown tree, children in order, through scroll windows and the
// pressed look, each control by its kind. Pictures come from the texture caches, which
// take them from the art library: nothing here reads a file.
#include "frontend/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <SDL_image.h>

#include "frontend/glyph_table.h"
#include "frontend/movie_draw.h"
#include "platform/base/defects.h"

namespace kh {

namespace {

SDL_Color toColor(std::uint32_t argb) {
  return SDL_Color{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
                   static_cast<Uint8>(argb >> 24)};
}

bool isSoftware(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
// The player's screen, which every lesson page's items open: its art is decoded ahead
// from every screen.
const char* const kPlayerScreen = "loader";

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, const ScreenDocument& doc, std::filesystem::path assetsDir,
                   std::uint32_t outputFormat, DebugLog* log)
    : r_(renderer),
      doc_(doc),
      assets_(std::move(assetsDir)),
      glyphs_(GlyphTable::standard(assets_)),
      software_(isSoftware(renderer)),
      art_(doc, assets_, outputFormat, log),
      textures_(renderer, art_, outputFormat, software_) {
  if (!(IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & IMG_INIT_PNG))
    std::fprintf(stderr, "renderer: IMG_Init: %s\n", IMG_GetError());
  art_.setAlsoNear({kPlayerScreen});
}

Renderer::~Renderer() { clearCaches(); }

void Renderer::clearCaches() {
  textures_.clear();
  movies_.reset();
}

void Renderer::draw(const Stage& stage) {
  textures_.beginFrame();
  drawn_ = 0;
  namedLabels_.clear();
  leadsTo_ = nullptr;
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
  textures_.endFrame();
  art_.showing(shownPosition(stage), namedLabels_, [this](const std::string& key) { return textures_.holdsArt(key); });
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
  // A control named after a screen leads there (the main menu's planets): when any of it
  // is drawn, the art library decodes that screen's art next.
  const std::string* outerLeadsTo = leadsTo_;
  if (art_.positionOf(c.name())) leadsTo_ = &c.name();
  if (onScreen) {
    bool drew = false;
    if (c.kind() == ControlKind::Picture && c.image) {
      if (const Tex* t = textures_.image(c.image)) {
        copy(t->tex, nullptr, &rect);
        drew = true;
      }
    }
    if (!drew && !c.art.empty()) drew = drawArt(c, frame, rect);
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
        drawMovie(c, rect, lx, ly, csx, csy);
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
    if (drew && leadsTo_ && (namedLabels_.empty() || namedLabels_.back() != *leadsTo_))
      namedLabels_.push_back(*leadsTo_);
  }
  drawChildren(c, lx, ly, csx, csy, c.parent() ? 0 : rootFrom_);
  shade_ = outerShade;
  leadsTo_ = outerLeadsTo;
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
  if (const Tex* t = textures_.art(key)) return t;
  return key != c.art ? textures_.art(c.art) : nullptr;
}

bool Renderer::drawArt(const Control& c, int frame, SDL_FRect& rect) {
  const Tex* t = artFor(c, frame);
  if (!t) return false;
  int dw = static_cast<int>(std::lround(rect.w)), dh = static_cast<int>(std::lround(rect.h));
  if (software_ && (dw != t->w || dh != t->h)) {
    // Stretched once per drawn size, then copied pixel for pixel.
    if (const Tex* scaled = textures_.artAtSize(artKey(c, frame), *t, dw, dh)) {
      t = scaled;
      rect.x = std::round(rect.x);
      rect.y = std::round(rect.y);
      rect.w = static_cast<float>(dw);
      rect.h = static_cast<float>(dh);
    }
  }
  copy(t->tex, nullptr, &rect);
  return true;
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
  return textures_.text(key, [&]() -> SDL_Surface* {
    SDL_Color color = toColor(c.color);
    TTF_Font* latin = fonts_.get(fontFile("latin"), pixelSize);
    if (c.font == "glyph")
      return renderGlyphLine(fonts_.get(fontFile("glyph"), pixelSize), latin, glyphs_.codePoints(c.text), color);
    if (c.font == "persian")
      return renderGlyphLine(fonts_.get(fontFile("persian"), pixelSize), latin, bidiVisualLine(c.text), color);
    return renderUtf8Line(fonts_.get(fontFile(c.font), pixelSize), c.text, color);
  });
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
    if (const Tex* track = doc_.art.count("progress_track") ? textures_.art("progress_track") : nullptr)
      bar(track, 1.0);
    else fillRect(r, 0x80203050);
  }
  if (v <= 0) return;
  if (const Tex* fill = doc_.art.count("progress_fill") ? textures_.art("progress_fill") : nullptr) {
    bar(fill, v);
  } else {
    const float w = static_cast<float>(r.w * v);
    fillRect(SDL_FRect{fromRight ? r.x + r.w - w : r.x, r.y, w, r.h}, (c.fill >> 24) ? c.fill : 0xff4cc26a);
  }
}

void Renderer::drawMovie(const Control& c, const SDL_FRect& rect, double lx, double ly, double csx, double csy) {
  if (!movies_) movies_ = std::make_unique<MovieDrawer>(r_, fonts_, fontFile("persian"), fontFile("latin"));
  movies_->setTarget(outputSurface());
  drawnMovies_[&c] = c.movie;
  if (!movies_->draw(c, box_.offsetX + lx * box_.scale, box_.offsetY + ly * box_.scale, csx * box_.scale,
                     csy * box_.scale))
    drawMoviePlaceholder(c, rect);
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

}  // namespace kh
