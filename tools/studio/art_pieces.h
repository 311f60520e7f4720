// The app's generated artwork, one painter per art key (backgrounds, planets, buttons,
// panels, tiles, badges, the loading animation) and the planets' voice chimes.
#pragma once
#include <string>

#include "tools/studio/art_canvas.h"

namespace kh::art {

// Paints the picture of an art key ("planet3", "star#4", "loadprogress#2") onto canvas,
// sized by the canvas. Keys it does not know get a plain friendly panel.
void paintArt(const std::string& key, Canvas& canvas);
// Default size of an art key that no control of the document names (e.g. frame variants).
bool defaultArtSize(const std::string& key, int& w, int& h);
// A short chime for planet 1..8 as a 16-bit mono WAV file image.
std::string planetChimeWav(int planet);

}  // namespace kh::art
