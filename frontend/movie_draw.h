// Draws the current frame of the movie a movie holder shows (platform/movie_scene.h):
// the stage's background, then each layer's shape through its transform and alpha, clipped
// to the movie's stage. Rectangles, ellipses and polygons are filled triangles (batched) on
// an accelerated renderer; on the software renderer (screenshots, headless) they are filled
// row by row as spans of one-pixel rectangles, which it draws several times faster than
// triangles (bench/bench_movie.cpp). Pictures and text lines are textured quads, plain
// scaled copies when not turned. Texts are UTF-8: a line holding Arabic-script
// letters is bidi-ordered and drawn with the Persian font (Latin glyphs from the Latin font),
// any other line with the Latin font.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/display.h"
#include "platform/image.h"
#include "platform/movie_scene.h"

namespace kh {

class FontCache;

class MovieDrawer {
 public:
  // The renderer and font cache must outlive this object.
  MovieDrawer(SDL_Renderer* renderer, FontCache& fonts, std::string persianFont, std::string latinFont);
  ~MovieDrawer();
  MovieDrawer(const MovieDrawer&) = delete;
  MovieDrawer& operator=(const MovieDrawer&) = delete;

  // Draws the movie of holder with the stage's origin at output pixel (ox, oy) and (kx, ky)
  // output pixels per stage unit. False when the holder shows no movie.
  bool draw(const Control& holder, double ox, double oy, double kx, double ky);
  std::size_t cachedTextures() const { return pictures_.size() + texts_.size(); }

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
  // The output map of one item: X = a*u + c*v + tx, Y = b*u + d*v + ty.
  struct Affine {
    float a, b, c, d, tx, ty;
    SDL_FPoint apply(float u, float v) const { return {a * u + c * v + tx, b * u + d * v + ty}; }
  };

  struct Edge {
    int top, bottom;  // pixel rows whose centres it crosses
    float x, dxdy;    // x at the current row's centre, and per row
  };

  void fillShape(const MovieShape& s, const Affine& m, float alpha);
  static int ellipseSegments(float rx, float ry, const Affine& m);
  // Fills a closed outline (even-odd) within the clip as one-pixel-high rectangles.
  void fillSpans(const std::vector<SDL_FPoint>& outline, SDL_Color color);
  void texturedQuad(SDL_Texture* tex, const Affine& m, float x, float y, float w, float h, SDL_Color color);
  void drawText(const MovieShape& s, const Affine& m, float alpha);
  void flush();
  const Tex* pictureTexture(const std::shared_ptr<const Image>& image);
  const Tex* textTexture(const std::string& text, int pixelSize);
  void trim();

  SDL_Renderer* r_;
  FontCache& fonts_;
  std::string persianFont_, latinFont_;
  bool software_ = false;
  std::uint64_t drawNo_ = 0;
  SDL_Rect clip_{};
  std::vector<SDL_Vertex> verts_;
  std::vector<SDL_FPoint> outline_;
  std::vector<Edge> edges_;
  std::vector<Edge*> active_;
  std::vector<float> xs_;
  std::vector<SDL_Rect> rects_;
  std::vector<int> indices_;
  std::unordered_map<const Image*, PictureTex> pictures_;
  std::unordered_map<std::string, Tex> texts_;
};

}  // namespace kh
