// A decoded picture: 32-bit ARGB pixels, row by row.
#pragma once
#include <cstdint>
#include <vector>

namespace kh {

// The largest side of any picture the app decodes (banners and movie pictures alike): at
// most 64 MiB of pixels.
inline constexpr int kMaxPictureSide = 4096;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, 0xAARRGGBB
};

}  // namespace kh
