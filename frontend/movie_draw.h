// Draws the current frame of the movie a movie holder shows (platform/movie/movie_scene.h):
// the stage's background, then each layer's shape through its transform and alpha, clipped
// to the movie's stage (pixels whose centres lie on it) within the clip in force.
//
// On a software renderer whose surface is known (the offscreen renderer's, a window's),
// the frame is drawn straight into the surface's pixels (frontend/movie_raster.h): SDL's
// software renderer blends at several nanoseconds a pixel and makes a new surface for every
// turned texture (bench/bench_movie.cpp). Elsewhere rectangles, ellipses and polygons are
// filled triangles (batched) and pictures and text lines textured quads; a software
// renderer drawing into a surface of another kind fills shapes row by row as one-pixel
// rectangles and copies textures, plain or turned, which it does faster than triangles.
// Texts are UTF-8: a line holding Arabic-script letters is bidi-ordered and drawn with the
// Persian font (Latin glyphs from the Latin font), any other line with the Latin font.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "frontend/movie_raster.h"
#include "platform/display/display.h"
#include "platform/media/image.h"
#include "platform/movie/movie_scene.h"

namespace kh {

class FontCache;

class MovieDrawer {
 public:
  // The renderer and font cache must outlive this object.
  MovieDrawer(SDL_Renderer* renderer, FontCache& fonts, std::string persianFont, std::string latinFont);
  ~MovieDrawer();
  MovieDrawer(const MovieDrawer&) = delete;
  MovieDrawer& operator=(const MovieDrawer&) = delete;

  // The surface a software renderer draws into (nullptr: none known). It must be the
  // renderer's own output, at its output size; other surfaces are not drawn on.
  void setTarget(SDL_Surface* surface) { target_ = surface; }

  // Draws the movie of holder with the stage's origin at output pixel (ox, oy) and (kx, ky)
  // output pixels per stage unit. False when the holder shows no movie.
  bool draw(const Control& holder, double ox, double oy, double kx, double ky);
  std::size_t cachedTextures() const {
    return pictures_.size() + texts_.size() + rasterPictures_.size() + masks_.size();
  }

 private:
  struct Tex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::uint64_t lastUse = 0;
  };
  struct PictureTex {
    std::weak_ptr<const Image> image;
    Tex t;
  };
  struct PictureRaster {
    std::weak_ptr<const Image> image;
    RasterPicture pixels;
  };
  struct Mask {
    RasterMask mask;
    std::uint64_t lastUse = 0;
  };
  // A text line's place in its shape's coordinates.
  struct TextBox {
    float x = 0, y = 0, w = 0, h = 0;
  };

  SDL_Surface* directTarget() const;
  void drawDirect(const MovieScene& scene, const SDL_Rect& clip, const Affine& stage);
  void drawWithRenderer(const MovieScene& scene, const SDL_Rect& clip, const SDL_FRect& stageRect, const Affine& stage);
  // The frame's items in order, straight into the surface (direct) or through the renderer.
  void drawItems(const MovieScene& scene, const Affine& stage, bool direct);
  void drawPictureDirect(const MovieShape& s, const Affine& m, const std::shared_ptr<const Image>& image, float alpha);
  void drawPicture(const MovieShape& s, const Affine& m, const std::shared_ptr<const Image>& image, float alpha);
  void drawTextDirect(const MovieShape& s, const Affine& m, float alpha);

  // The outline of a rectangle, ellipse or polygon in output pixels (into outline_).
  void outlineOf(const MovieShape& s, const Affine& m);
  const std::vector<SDL_FPoint>& unitCircle(int segments);
  void fillShape(const MovieShape& s, const Affine& m, float alpha);
  static int ellipseSegments(float rx, float ry, const Affine& m);
  // Fills a closed outline (even-odd) within the clip as one-pixel-high rectangles.
  void fillSpans(const std::vector<SDL_FPoint>& outline, SDL_Color color);
  void texturedQuad(SDL_Texture* tex, const Affine& m, float x, float y, float w, float h, SDL_Color color);
  // The pixel size a text shape is rendered at (0: too small to draw).
  static int textPixelSize(const MovieShape& s, const Affine& m);
  static TextBox placeText(const MovieShape& s, int pixelSize, int texW, int texH);
  void drawText(const MovieShape& s, const Affine& m, float alpha);
  void flush();
  const Tex* pictureTexture(const std::shared_ptr<const Image>& image);
  const Tex* textTexture(const std::string& text, int pixelSize);
  const RasterPicture* pictureRaster(const std::shared_ptr<const Image>& image);
  const RasterMask* textMask(const std::string& text, int pixelSize);
  // The line drawn white on transparent (ARGB8888; caller frees), or nullptr.
  SDL_Surface* renderLine(const std::string& text, int pixelSize);
  void trim();

  SDL_Renderer* r_;
  FontCache& fonts_;
  std::string persianFont_, latinFont_;
  bool software_ = false;
  SDL_Surface* target_ = nullptr;
  std::uint64_t drawNo_ = 0;
  SDL_Rect clip_{};
  SurfaceRaster raster_;
  std::uint32_t rasterFormat_ = 0;  // of the prepared pictures
  std::vector<SDL_Vertex> verts_;
  std::vector<SDL_FPoint> outline_;
  std::vector<std::vector<SDL_FPoint>> circles_;  // unit circles by segment count
  std::vector<SDL_Rect> rects_;
  std::vector<int> indices_;
  std::unordered_map<const Image*, PictureTex> pictures_;
  std::unordered_map<std::string, Tex> texts_;
  std::unordered_map<const Image*, PictureRaster> rasterPictures_;
  std::unordered_map<std::string, Mask> masks_;
};

}  // namespace kh
