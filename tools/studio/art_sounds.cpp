/*
 * Synthesises one planet's chime and returns it as a finished WAV file in memory. Two decaying
 * bell notes are mixed sample by sample into 16-bit values, which then follow the RIFF header in
 * one string. Header fields and samples alike go through put16 and put32, which append the low
 * byte first, as WAV needs.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/studio/art_pieces.h"

namespace kh::studio::art {

namespace {
void put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, static_cast<std::uint16_t>(v & 0xffff));
  put16(s, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

std::string planetChimeWav(int planet) {
  const int rate = 22050;
  // Each planet rings its own pair of notes from a pentatonic scale (a bell, then a
  // brighter bell above it), so neighbours sound different but always friendly.
  static const double scale[] = {523.25, 587.33, 659.25, 783.99, 880.00, 1046.5, 1174.7, 1318.5};
  static const int upStep[] = {4, 3, 2, 4, 3, 2, 4, 3};
  int n = std::clamp(planet, 1, 8) - 1;
  // upStep counts whole tones. Planet 1 has 4, so 8 semitones: 523.25 Hz is followed by about 831
  // Hz.
  double f1 = scale[n], f2 = f1 * std::pow(2.0, upStep[n] * 2 / 12.0);
  const double length = 0.75;
  auto samples = static_cast<std::size_t>(rate * length);
  std::vector<std::int16_t> pcm(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / rate, v = 0;
    auto bell = [&](double f, double start, double level) {
      double u = t - start;
      if (u < 0) return 0.0;
      double env = std::min(1.0, u / 0.006) * std::exp(-u * 5.5);
      return level * env *
             (std::sin(2 * M_PI * f * u) + 0.35 * std::sin(2 * M_PI * 2 * f * u) +
              0.12 * std::sin(2 * M_PI * 3.01 * f * u));
    };
    v = bell(f1, 0.0, 0.45) + bell(f2, 0.13, 0.4);
    // The bells have not quite died away after 0.75 s, so the last 50 ms ramp down and the sound
    // does not end in a click.
    double fadeOut = std::min(1.0, (length - t) / 0.05);
    pcm[i] = static_cast<std::int16_t>(std::clamp(v * fadeOut, -1.0, 1.0) * 26000);
  }
  std::string wav = "RIFF";
  // The size counts what follows this field: 36 more header bytes and two per sample, 33110 for
  // 16537 samples.
  put32(wav, static_cast<std::uint32_t>(36 + samples * 2));
  wav += "WAVEfmt ";
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 1);  // mono
  put32(wav, rate);
  put32(wav, rate * 2);
  put16(wav, 2);
  put16(wav, 16);
  wav += "data";
  put32(wav, static_cast<std::uint32_t>(samples * 2));
  for (auto s : pcm) put16(wav, static_cast<std::uint16_t>(s));
  return wav;
}

}  // namespace kh::studio::art
