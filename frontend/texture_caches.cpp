#include "frontend/texture_caches.h"

#include "frontend/art_library.h"

namespace kh {

namespace {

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
  SDL_LockSurface(argb);
  const bool opaque = opaquePixels(static_cast<const Uint32*>(argb->pixels), argb->w, argb->h, argb->pitch);
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return opaque;
}

// Drops entries not drawn in the last few frames once a cache holds more than limit.
void trimUnused(std::unordered_map<std::string, TextureCaches::CachedTex>& cache, std::uint64_t frameNo,
                std::size_t limit) {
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

template <class Map>
void destroyAll(Map& cache) {
  for (auto& [k, e] : cache)
    if (e.t.tex) SDL_DestroyTexture(e.t.tex);
  cache.clear();
}

}  // namespace

TextureCaches::TextureCaches(SDL_Renderer* renderer, ArtLibrary& art, std::uint32_t outputFormat, bool software)
    : r_(renderer), library_(art), outputFormat_(outputFormat), software_(software) {}

TextureCaches::~TextureCaches() { clear(); }

void TextureCaches::clear() {
  destroyAll(art_);
  destroyAll(scaledArt_);
  destroyAll(texts_);
  destroyAll(images_);
}

TextureCaches::Tex TextureCaches::makeTexture(SDL_Surface* s, bool opaque, bool readable) const {
  Tex t;
  if (!s) return t;
  if (readable) {
    t.tex = SDL_CreateTexture(r_, s->format->format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    if (t.tex && SDL_UpdateTexture(t.tex, nullptr, s->pixels, s->pitch) != 0) {
      SDL_DestroyTexture(t.tex);
      t.tex = nullptr;
    }
  }
  if (!t.tex) t.tex = SDL_CreateTextureFromSurface(r_, s);
  if (!t.tex) return t;
  SDL_SetTextureBlendMode(t.tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
  t.w = s->w;
  t.h = s->h;
  return t;
}

TextureCaches::Tex TextureCaches::convertedTexture(SDL_Surface* s) const {
  // Pictures come in the byte order of their files; copying those onto the output would
  // convert every pixel on every frame, so they are converted once here: opaque ones to
  // the output's own format (a plain copy then), the others to ARGB8888, which SDL blends
  // onto its outputs on a fast path.
  if (!s) return Tex{};
  const bool opaque = fullyOpaque(s);
  const Uint32 want =
      opaque && outputFormat_ != SDL_PIXELFORMAT_UNKNOWN ? outputFormat_ : Uint32{SDL_PIXELFORMAT_ARGB8888};
  SDL_Surface* converted = s->format->format == want ? s : SDL_ConvertSurfaceFormat(s, want, 0);
  Tex t = makeTexture(converted ? converted : s, opaque, false);
  if (converted && converted != s) SDL_FreeSurface(converted);
  return t;
}

const TextureCaches::Tex* TextureCaches::art(const std::string& key) {
  auto it = art_.find(key);
  if (it != art_.end()) {
    it->second.lastUse = frameNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  CachedTex entry;
  entry.lastUse = frameNo_;
  if (std::unique_ptr<ArtPicture> picture = library_.take(key))
    entry.t = makeTexture(picture->surface, picture->opaque, software_);
  auto& slot = art_[key] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

const TextureCaches::Tex* TextureCaches::artAtSize(const std::string& key, const Tex& natural, int w, int h) {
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
  // The natural texture's own pixels, read back (a streaming texture of the software
  // renderer keeps them), stretched in its format.
  Uint32 format = 0;
  int access = 0;
  void* pixels = nullptr;
  int pitch = 0;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  if (SDL_QueryTexture(natural.tex, &format, &access, nullptr, nullptr) == 0 && access == SDL_TEXTUREACCESS_STREAMING &&
      SDL_LockTexture(natural.tex, nullptr, &pixels, &pitch) == 0) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pixels, natural.w, natural.h, 32, pitch, format);
    SDL_Surface* dst = src ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format) : nullptr;
    if (dst && SDL_SoftStretchLinear(src, nullptr, dst, nullptr) == 0) {
      SDL_GetTextureBlendMode(natural.tex, &mode);
      entry.t = makeTexture(dst, mode == SDL_BLENDMODE_NONE, false);
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    SDL_UnlockTexture(natural.tex);
  }
  auto& slot = scaledArt_[sizedKey] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

const TextureCaches::Tex* TextureCaches::image(const std::shared_ptr<const Image>& image) {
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
    entry.t = convertedTexture(s);
    SDL_FreeSurface(s);
  }
  auto& slot = images_[image.get()] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

bool TextureCaches::staleImage(const std::shared_ptr<const Image>& image) const {
  // A new picture at the address of a dropped one: the cache entry still names the old
  // owner (its weak pointer keeps the owner's record alive), so they differ.
  auto it = images_.find(image.get());
  return it != images_.end() && (it->second.image.owner_before(image) || image.owner_before(it->second.image));
}

const TextureCaches::Tex* TextureCaches::text(const std::string& key, const std::function<SDL_Surface*()>& render) {
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUse = frameNo_;
    return it->second.t.tex ? &it->second.t : nullptr;
  }
  CachedTex entry;
  entry.lastUse = frameNo_;
  if (SDL_Surface* s = render()) {
    entry.t = convertedTexture(s);
    SDL_FreeSurface(s);
  }
  auto& slot = texts_[key] = entry;
  return slot.t.tex ? &slot.t : nullptr;
}

std::size_t TextureCaches::artBytes() const {
  std::size_t n = 0;
  for (const auto& [k, e] : art_) n += static_cast<std::size_t>(e.t.w) * static_cast<std::size_t>(e.t.h) * 4;
  for (const auto& [k, e] : scaledArt_) n += static_cast<std::size_t>(e.t.w) * static_cast<std::size_t>(e.t.h) * 4;
  return n;
}

void TextureCaches::trimArt() {
  // Pictures of screens left behind go while the art holds more than its budget; the art
  // of the screen shown stays.
  if (artBytes() <= kArtBudgetBytes) return;
  for (auto* cache : {&art_, &scaledArt_})
    for (auto it = cache->begin(); it != cache->end();) {
      if (it->second.t.tex && frameNo_ - it->second.lastUse > 1) {
        SDL_DestroyTexture(it->second.t.tex);
        it = cache->erase(it);
      } else {
        ++it;
      }
    }
}

void TextureCaches::endFrame() {
  // Pictures of controls that were dropped since the last draw go with them.
  for (auto it = images_.begin(); it != images_.end();) {
    if (it->second.image.expired()) {
      if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
  trimUnused(texts_, frameNo_, 512);
  trimUnused(scaledArt_, frameNo_, 256);
  trimArt();
}

}  // namespace kh
