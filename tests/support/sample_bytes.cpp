#include "support/sample_bytes.h"

#include <cmath>

namespace kh::test {

std::string randomBytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s[i] = static_cast<char>(x >> 56);
  }
  return s;
}

std::string toneBytes(std::size_t n) {
  // 16-bit samples at 22050 Hz: a 440 Hz tone with a little noise, every other quarter
  // second quiet (but not digital silence, which no recording has).
  std::string s(n, '\0');
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    const std::size_t sample = i / 2;
    noise = noise * 1664525u + 1013904223u;
    const double loud = (sample / 5512) % 2 == 0 ? 8000.0 : 40.0;
    const auto v = static_cast<std::int16_t>(loud * std::sin(static_cast<double>(sample) * 2 * M_PI * 440 / 22050) +
                                             static_cast<int>(noise >> 28) - 8);
    s[i] = static_cast<char>(v & 0xFF);
    s[i + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  return s;
}

}  // namespace kh::test
