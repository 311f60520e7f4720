// The renderer's textures, each made once and kept while it is drawn: art by key (from the
// art library's decoded pictures, never from a file), art stretched once per drawn size
// for the software renderer (which would stretch it again on every frame), text lines, and
// the pictures controls are given at run time (the banner).
//
// Art textures of screens left behind go while the art holds more than kArtBudgetBytes
// (the screen shown keeps its own); text lines and stretched copies not drawn in the last
// frames go once there are many; a run-time picture's texture goes with its picture.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <SDL.h>

#include "platform/media/image.h"

namespace kh {

class ArtLibrary;

class TextureCaches {
 public:
  struct Tex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
  };
  // A texture and the frame it was last drawn in.
  struct CachedTex {
    Tex t;
    std::uint64_t lastUse = 0;
  };
  static constexpr std::size_t kArtBudgetBytes = std::size_t{12} << 20;

  // The renderer and art library must outlive the caches.
  TextureCaches(SDL_Renderer* renderer, ArtLibrary& art, std::uint32_t outputFormat, bool software);
  ~TextureCaches();
  TextureCaches(const TextureCaches&) = delete;
  TextureCaches& operator=(const TextureCaches&) = delete;

  // Frames count the uses; endFrame drops what the budgets say.
  void beginFrame() { ++frameNo_; }
  void endFrame();

  // The texture of key at its natural size (nullptr: the key or its file is a defect,
  // reported by the library once).
  const Tex* art(const std::string& key);
  bool holdsArt(const std::string& key) const { return art_.count(key) != 0; }
  // The art at (w, h) output pixels, stretched from its natural texture once per size.
  const Tex* artAtSize(const std::string& key, const Tex& natural, int w, int h);
  const Tex* image(const std::shared_ptr<const Image>& image);
  // A picture at the address of an image the caches hold a texture of, but not that image.
  bool staleImage(const std::shared_ptr<const Image>& image) const;
  // The text line under key, made by render (an ARGB8888 surface, freed here) the first time.
  const Tex* text(const std::string& key, const std::function<SDL_Surface*()>& render);

  std::size_t count() const { return art_.size() + texts_.size() + images_.size() + scaledArt_.size(); }
  std::size_t artBytes() const;
  void clear();

 private:
  struct ImageTex {
    std::weak_ptr<const Image> image;
    Tex t;
  };
  // A texture of the surface's pixels as they are, drawn without blending when opaque. On
  // the software renderer art is kept in streaming textures, whose pixels can be read back
  // to stretch them.
  Tex makeTexture(SDL_Surface* s, bool opaque, bool readable) const;
  // The same for pixels of any format: converted once (opaque ones to the output's format).
  Tex convertedTexture(SDL_Surface* s) const;
  void trimArt();

  SDL_Renderer* r_;
  ArtLibrary& library_;
  std::uint32_t outputFormat_;
  bool software_;
  std::uint64_t frameNo_ = 0;
  std::unordered_map<std::string, CachedTex> art_;  // null texture: a defect, reported
  std::unordered_map<std::string, CachedTex> scaledArt_;
  std::unordered_map<std::string, CachedTex> texts_;
  std::unordered_map<const Image*, ImageTex> images_;
};

}  // namespace kh
