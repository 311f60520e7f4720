// What one frame of a movie shows: the layers present on that frame, bottom first, each
// as its shape and the affine map from the shape's coordinates to the movie's stage
// (X = a*u + c*v + tx, Y = b*u + d*v + ty) with an alpha. The frontend draws it.
#pragma once
#include <memory>
#include <vector>

#include "platform/movie/movie_format.h"

namespace kh {

struct MovieDrawItem {
  const MovieShape* shape = nullptr;
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  float alpha = 1;
};

struct MovieScene {
  std::shared_ptr<const MovieData> movie;
  int frame = 0;
  std::vector<MovieDrawItem> items;
};

// The placement of a layer on a frame; false when the layer is not on that frame.
bool layerPlacement(const MovieLayer& layer, int frame, MovieKey& out);

// Fills scene.items for the frame (scene.movie must be set); re-uses the vector's storage.
void resolveScene(MovieScene& scene, int frame);

}  // namespace kh
