// A small painter for the studio's generated artwork: an ARGB picture with anti-aliased
// shapes (discs, rings, rounded boxes, strokes, polygons, stars), gradients and glows,
// composited "over" what is already there, and text through SDL2_ttf. Saved as PNG.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/image.h"

namespace kh::studio::art {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1, straight alpha
};
Rgba hex(std::uint32_t rgb, float alpha = 1);
Rgba mix(const Rgba& a, const Rgba& b, float t);
Rgba lighter(const Rgba& c, float amount);  // towards white
Rgba darker(const Rgba& c, float amount);   // towards black
Rgba withAlpha(const Rgba& c, float a);

struct Pt {
  float x, y;
};

class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  // Composites colour over pixel (x, y) with the given coverage 0..1.
  void blend(int x, int y, const Rgba& c, float coverage);
  // Paints every pixel of the box whose signed distance (negative inside) is < 0.5,
  // coloured by colour(x, y).
  void paint(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
             const std::function<Rgba(float, float)>& colour);

  void verticalGradient(const Rgba& top, const Rgba& bottom);
  void glow(float cx, float cy, float radius, const Rgba& c);  // soft radial light
  void disc(float cx, float cy, float r, const Rgba& c);
  void discGradient(float cx, float cy, float r, const Rgba& top, const Rgba& bottom);
  void ring(float cx, float cy, float r, float width, const Rgba& c);
  void roundBox(float x, float y, float w, float h, float radius, const Rgba& c);
  void roundBoxGradient(float x, float y, float w, float h, float radius, const Rgba& top, const Rgba& bottom);
  void stroke(float x0, float y0, float x1, float y1, float width, const Rgba& c);  // round caps
  void polygon(const std::vector<Pt>& pts, const Rgba& c);                          // any simple polygon
  void star(float cx, float cy, float outer, float inner, const Rgba& c, float turn = 0);
  // Text centred on (cx, cy) with a font file at a pixel size; returns false if the font is missing.
  bool text(const std::string& fontFile, int pixelSize, const std::string& utf8, float cx, float cy, const Rgba& c);

  bool savePng(const std::string& path, std::string& error) const;
  // The picture with straight (not premultiplied) alpha.
  kh::Image toImage() const;

 private:
  int w_, h_;
  std::vector<float> px_;  // premultiplied RGBA
};

std::vector<Pt> starPoints(float cx, float cy, float outer, float inner, int points, float turn);

}  // namespace kh::studio::art
