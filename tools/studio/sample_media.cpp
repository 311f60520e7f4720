/*
 * Makes sounds and pictures in memory as complete file bytes. The sound functions turn a seed or
 * number into a few notes, most of them picked from one shared scale, and hand them to synthWav,
 * which writes the header and mixes the samples. The same seed gives the same notes.
 */
#include "tools/studio/sample_media.h"

#include <algorithm>
#include <cmath>

#include "platform/movie/movie_picture.h"
#include "tools/studio/art_canvas.h"

namespace kh::studio {

namespace {

constexpr int kRate = 8000;
// A pentatonic scale over two octaves: any two notes of it sound friendly together.
constexpr double kScale[] = {392.00, 440.00, 523.25, 587.33, 659.25, 783.99, 880.00, 1046.50, 1174.66, 1318.51};
constexpr int kScaleSize = sizeof(kScale) / sizeof(kScale[0]);

void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}

}  // namespace

std::string synthWav(const std::vector<Note>& notes, double seconds) {
  auto samples = static_cast<std::uint32_t>(std::max(1.0, seconds * kRate));
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 36 more header bytes plus one byte per sample.
  // Half a second is 4000 samples, so 4036 here.
  put32(wav, 36 + samples);
  wav += "WAVEfmt ";
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 1);  // mono
  put32(wav, kRate);
  put32(wav, kRate);  // bytes per second
  put16(wav, 1);      // block align
  put16(wav, 8);      // bits per sample (unsigned)
  wav += "data";
  put32(wav, samples);
  for (std::uint32_t i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / kRate, v = 0;
    for (const Note& n : notes) {
      double u = t - n.start;
      if (u < 0 || u > n.length) continue;
      // A 10 ms rise, a decay to e^-4 (about 2%) at the note's end and a 20 ms release; without
      // the ramps a note would start or stop with a click.
      double env = std::min(1.0, u / 0.01) * std::exp(-u * 4.0 / n.length) * std::min(1.0, (n.length - u) / 0.02);
      v += n.level * env * (std::sin(2 * M_PI * n.frequency * u) + 0.3 * std::sin(4 * M_PI * n.frequency * u));
    }
    double fade = std::min(1.0, (seconds - t) / 0.02);
    // 8-bit WAV samples are unsigned with silence at 128. Clamping the mix and scaling by 110
    // keeps loud overlaps within 18 to 238.
    int sample = 128 + static_cast<int>(std::lround(std::clamp(v * fade, -1.0, 1.0) * 110));
    wav += static_cast<char>(std::clamp(sample, 0, 255));
  }
  return wav;
}

std::uint32_t nameHash(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string introTone(std::uint32_t seed) {
  // a is 0 to 4 and b at most 8, but b + 2 can reach 10, past the last scale index 9, so the third
  // note needs its clamp.
  int a = static_cast<int>(seed % 5), b = a + 2 + static_cast<int>((seed >> 4) % 3);
  std::vector<Note> notes = {{kScale[a], 0.0, 0.3, 0.45}, {kScale[std::min(b, kScaleSize - 1)], 0.16, 0.34, 0.4}};
  if ((seed >> 8) & 1) notes.push_back({kScale[std::min(b + 2, kScaleSize - 1)], 0.3, 0.2, 0.3});
  return synthWav(notes, 0.5);
}

std::string rightChime(std::uint32_t seed) {
  // base is 3 to 5, so base + 4 is at most 9, the last index; there is no clamp here, and a
  // shorter scale would be overrun.
  int base = static_cast<int>(seed % 3) + 3;
  return synthWav(
      {{kScale[base], 0.0, 0.18, 0.4}, {kScale[base + 2], 0.1, 0.18, 0.4}, {kScale[base + 4], 0.2, 0.2, 0.45}}, 0.42);
}

std::string wrongBuzz() { return synthWav({{196.0, 0.0, 0.14, 0.5}, {174.6, 0.14, 0.18, 0.5}}, 0.34); }

std::string celebrationJingle(int n) {
  std::vector<Note> notes;
  int start = n % 4;
  // An arpeggio up the scale, a different start and pace for each reward.
  double step = 0.07 + 0.01 * (n % 3);
  // Odd n climbs two scale steps at a time: n = 3 plays indexes 3, 5, 7, 9 and 9 again, held by
  // the clamp.
  for (int k = 0; k < 5; ++k)
    notes.push_back({kScale[std::min(start + k * ((n % 2) + 1), kScaleSize - 1)], k * step, 0.22, 0.35});
  notes.push_back({kScale[std::min(start + 5, kScaleSize - 1)], 5 * step, 0.35, 0.4});
  return synthWav(notes, 5 * step + 0.36);
}

// Painted back to front, with each measure a fraction of size: glow, darker rim, star, highlight.
std::string starBadgePng(int size, std::uint32_t rgb) {
  art::Canvas c(size, size);
  float s = static_cast<float>(size);
  art::Rgba col = art::hex(rgb);
  c.glow(s / 2, s / 2, s / 2, art::withAlpha(art::lighter(col, 0.5f), 0.6f));
  c.star(s / 2, s / 2 + s * 0.03f, s * 0.46f, s * 0.2f, art::darker(col, 0.25f));
  c.star(s / 2, s / 2, s * 0.42f, s * 0.18f, col);
  c.disc(s * 0.42f, s * 0.4f, s * 0.06f, art::withAlpha(art::hex(0xffffff), 0.7f));
  return encodePng(c.toImage());
}

}  // namespace kh::studio
