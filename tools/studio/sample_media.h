// Sounds and pictures of the sample movies, made here: short synthesized tones (8-bit mono
// WAV at 8 kHz, so hundreds of movies stay small) and a few small PNG pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kh::studio {

struct Note {
  double frequency;  // Hz
  double start;      // seconds
  double length;     // seconds
  double level = 0.5;
};

// A WAV file image of the notes (soft bell envelope), seconds long.
std::string synthWav(const std::vector<Note>& notes, double seconds);

// A stable 32-bit hash of a text (FNV-1a), to vary samples by name.
std::uint32_t nameHash(const std::string& text);

// A two- or three-note opening tone that differs from name to name.
std::string introTone(std::uint32_t seed);
// A bright rising chime (right answer), a low buzz (wrong answer), a jingle of celebration.
std::string rightChime(std::uint32_t seed);
std::string wrongBuzz();
std::string celebrationJingle(int n);

// A small PNG: a five-pointed star badge of side size in the given colour (0xRRGGBB).
std::string starBadgePng(int size, std::uint32_t rgb);

}  // namespace kh::studio
