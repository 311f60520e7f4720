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

// Whether a JPEG's markers and image data run on to its end-of-image marker. A JPEG cut
// short, or whose tail was never written (a copy caught by a power cut), lacks it, and the
// JPEG library would still decode it, greying out what is missing; PNG carries checksums
// that refuse such a file instead.
bool jpegReachesItsEnd(std::string_view bytes);

}  // namespace kh
