// The movie drawer's caches: text lines rendered once per size (as textures, or as
// coverage masks for drawing straight into a surface) and the movie's pictures as
// textures or prepared pixels, each dropped with its picture or when unused for a while.
#include "frontend/movie_draw.h"
#include "frontend/text_render.h"

namespace kh {

namespace {

// True as soon as one code point falls in the Arabic block, its supplement or the two
// presentation-form ranges, so a single such letter sends a whole mixed line down the bidi path of
// renderLine.
bool hasArabicScript(const std::string& utf8) {
  for (char32_t cp : utf8CodePoints(utf8))
    if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
        (cp >= 0xFE70 && cp <= 0xFEFF))
      return true;
  return false;
}

// The pixel count is checked because both picture caches read height rows of width pixels from the
// vector. The sides are widened before multiplying so that a large picture cannot overflow int.
bool usableImage(const std::shared_ptr<const Image>& image) {
  return image && image->width > 0 && image->height > 0 &&
         image->pixels.size() >= static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
}

// A threshold at which trim() starts dropping lines, not a hard cap: lines drawn recently stay
// even above it.
constexpr std::size_t kMaxTextTextures = 256;

}  // namespace

SDL_Surface* MovieDrawer::renderLine(const std::string& text, int pixelSize) {
  // Drawn white, then tinted, so one rendering serves every colour.
  const SDL_Color white{255, 255, 255, 255};
  TTF_Font* latin = fonts_.get(latinFont_, pixelSize);
  return hasArabicScript(text)
             ? renderGlyphLine(fonts_.get(persianFont_, pixelSize), latin, bidiVisualLine(text), white)
             : renderUtf8Line(latin, text, white);
}

// The map is keyed by address, which a new image can reuse after the old one is freed. The
// weak_ptr tells them apart: for a dead image lock() gives null, which differs from image, and the
// entry is rebuilt. A failed upload is kept as a null texture, so it is not tried again on every
// draw.
const MovieDrawer::Tex* MovieDrawer::pictureTexture(const std::shared_ptr<const Image>& image) {
  if (!usableImage(image)) return nullptr;
  auto it = pictures_.find(image.get());
  if (it != pictures_.end() && it->second.image.lock() == image) {
    it->second.t.lastUse = drawNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  if (it != pictures_.end()) {
    // Tex holds a bare pointer and has no destructor, so erasing the entry alone would leak the
    // texture.
    if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
    pictures_.erase(it);
  }
  PictureTex entry;
  entry.image = image;
  entry.t.lastUse = drawNo_;
  // The surface borrows the image's pixels, which the texture upload only reads; freeing the
  // surface leaves them alone.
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
  // The separator keeps size and text apart: without it, size 1 with "23" and size 12 with "3"
  // would both give "123".
  std::string key = std::to_string(pixelSize) + '\x1f' + text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUse = drawNo_;
    return it->second.tex ? &it->second : nullptr;
  }
  SDL_Surface* s = renderLine(text, pixelSize);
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
  // References into an unordered_map survive later insertions, so the returned pointer holds until
  // trim() erases the entry.
  auto& slot = texts_[key] = t;
  return slot.tex ? &slot : nullptr;
}

// Pixels are packed with the channel order raster_ took in begin(), so that must have run for the
// current surface. A hit does not compare formats: entries made for another format have to be
// cleared beforehand.
const RasterPicture* MovieDrawer::pictureRaster(const std::shared_ptr<const Image>& image) {
  if (!usableImage(image)) return nullptr;
  auto it = rasterPictures_.find(image.get());
  if (it != rasterPictures_.end() && it->second.image.lock() == image) return &it->second.pixels;
  PictureRaster& entry = rasterPictures_[image.get()];
  entry.image = image;
  raster_.preparePicture(image->pixels.data(), image->width, image->height, image->width, entry.pixels);
  return &entry.pixels;
}

const RasterMask* MovieDrawer::textMask(const std::string& text, int pixelSize) {
  std::string key = std::to_string(pixelSize) + '\x1f' + text;
  auto it = masks_.find(key);
  if (it != masks_.end()) {
    it->second.lastUse = drawNo_;
    return it->second.mask.w > 0 ? &it->second.mask : nullptr;
  }
  // The entry is stored before rendering, so a line that fails or comes in another pixel format
  // stays with width 0 and later calls return nullptr without rendering again.
  Mask& entry = masks_[key];
  entry.lastUse = drawNo_;
  SDL_Surface* s = renderLine(text, pixelSize);
  if (s && s->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(s) == 0) {
    entry.mask.w = s->w;
    entry.mask.h = s->h;
    entry.mask.a.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
      // Surface rows are stepped by pitch in bytes, which may include padding, while mask rows are
      // packed at exactly w bytes, as the sampler expects.
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * s->pitch);
      std::uint8_t* out = entry.mask.a.data() + static_cast<std::ptrdiff_t>(y) * s->w;
      // The line is white, so its alpha alone carries the coverage: 0x80FFFFFF gives 128.
      for (int x = 0; x < s->w; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(s);
  }
  if (s) SDL_FreeSurface(s);
  return entry.mask.w > 0 ? &entry.mask : nullptr;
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
  for (auto it = rasterPictures_.begin(); it != rasterPictures_.end();) {
    if (it->second.image.expired()) it = rasterPictures_.erase(it);
    else ++it;
  }
  // Lines not drawn in the last few draws go first (a text growing frame by frame makes a
  // rendering per size).
  if (texts_.size() > kMaxTextTextures) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      // At draw 10 a line last used at draw 6 stays (4) and one from draw 5 goes (5).
      if (drawNo_ - it->second.lastUse > 4) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (masks_.size() > kMaxTextTextures) {
    for (auto it = masks_.begin(); it != masks_.end();) {
      if (drawNo_ - it->second.lastUse > 4) it = masks_.erase(it);
      else ++it;
    }
  }
}

}  // namespace kh
