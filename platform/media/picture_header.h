// The format and size of a picture read from its first bytes, before any pixel is
// decoded or allocated: the PNG header chunk, or the first frame header of a JPEG.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kh {

enum class PictureFormat { png, jpeg };

struct PictureHeader {
  PictureFormat format = PictureFormat::png;
  std::uint32_t width = 0, height = 0;  // both at least 1
};

// nullopt and why when bytes are neither a PNG nor a JPEG whose size can be read.
std::optional<PictureHeader> readPictureHeader(std::string_view bytes, std::string& why);

}  // namespace kh
