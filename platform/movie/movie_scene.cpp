/*
 * Turns a frame number into draw items: resolveScene walks the layers in stored order, takes each
 * one's interpolated key from layerPlacement and converts it to a matrix and alpha. Items point
 * into the movie's shapes, so they are valid only while that movie lives.
 */
#include "platform/movie/movie_scene.h"

#include <algorithm>
#include <cmath>

namespace kh {

bool layerPlacement(const MovieLayer& layer, int frame, MovieKey& out) {
  if (layer.keys.empty() || frame < layer.keys.front().frame || frame > layer.lastFrame) return false;
  // The last key at or before the frame.
  auto next = std::upper_bound(layer.keys.begin(), layer.keys.end(), frame,
                               [](int f, const MovieKey& k) { return f < k.frame; });
  // Keys must be sorted by frame. The first check put the first key at or before the frame, so
  // next is past begin().
  const MovieKey& k = *(next - 1);
  out = k;
  if (k.tween && next != layer.keys.end() && frame > k.frame) {
    const MovieKey& n = *next;
    // Keys at 10 and 20 give t = 0.5 on frame 15. Rotation blends as a plain number, so 350 to 10
    // passes through 180.
    float t = static_cast<float>(frame - k.frame) / static_cast<float>(n.frame - k.frame);
    auto lerp = [t](float from, float to) { return from + (to - from) * t; };
    out.x = lerp(k.x, n.x);
    out.y = lerp(k.y, n.y);
    out.scaleX = lerp(k.scaleX, n.scaleX);
    out.scaleY = lerp(k.scaleY, n.scaleY);
    out.rotation = lerp(k.rotation, n.rotation);
    out.alpha = lerp(k.alpha, n.alpha);
  }
  out.frame = frame;
  return true;
}

void resolveScene(MovieScene& scene, int frame) {
  scene.frame = frame;
  scene.items.clear();
  if (!scene.movie) return;
  const MovieData& m = *scene.movie;
  scene.items.reserve(m.layers.size());
  constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
  for (const auto& layer : m.layers) {
    MovieKey k;
    if (!layerPlacement(layer, frame, k) || k.alpha <= 0) continue;
    if (layer.shape < 0 || static_cast<std::size_t>(layer.shape) >= m.shapes.size()) continue;
    MovieDrawItem item;
    item.shape = &m.shapes[static_cast<std::size_t>(layer.shape)];
    float cs = 1, sn = 0;
    if (k.rotation != 0) {
      cs = std::cos(k.rotation * kRadiansPerDegree);
      sn = std::sin(k.rotation * kRadiansPerDegree);
    }
    // Scale applies before rotation: at 90 degrees with scaleX 2, a is about 0 and b about 2.
    item.a = cs * k.scaleX;
    item.b = sn * k.scaleX;
    item.c = -sn * k.scaleY;
    item.d = cs * k.scaleY;
    item.tx = k.x;
    item.ty = k.y;
    item.alpha = std::clamp(k.alpha, 0.0f, 1.0f);
    scene.items.push_back(item);
  }
}

}  // namespace kh
