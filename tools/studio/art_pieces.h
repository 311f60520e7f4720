// The app's generated artwork, one painter per art key (backgrounds, planets, buttons,
// panels, tiles, badges, the loading animation) and the planets' voice chimes.
#pragma once
#include <string>
#include <vector>

#include "tools/studio/art_canvas.h"

namespace kh::studio::art {

// A box of the picture, in its pixels.
struct Area {
  float x = 0, y = 0, w = 0, h = 0;
};

// Paints the picture of an art key ("planet3", "star#4", "loadprogress#2") onto canvas,
// sized by the canvas. False for a key it has no painter for (a frame after '#' that is no
// whole number from 1 too): the canvas is left as it was, and the caller refuses the key.
[[nodiscard]] bool paintArt(const std::string& key, Canvas& canvas);
// The same, keeping the areas clear of a background's stars and sparkles (where texts and
// small framed pictures such as the carousel dots are drawn over it).
[[nodiscard]] bool paintArt(const std::string& key, Canvas& canvas, const std::vector<Area>& keepClear);
// The frame an art key names after its '#' ("star#4" -> 4), at least 1; 1 without one.
int frameOf(const std::string& key);
// Default size of an art key that no control of the document names (e.g. frame variants).
bool defaultArtSize(const std::string& key, int& w, int& h);
// A short chime for planet 1..8 as a 16-bit mono WAV file image.
std::string planetChimeWav(int planet);

}  // namespace kh::studio::art
