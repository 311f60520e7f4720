// PNG pictures of movies, in memory: decoding with the size checked before
// any pixel is allocated, and encoding for the tools that write movies.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/media/image.h"

namespace kh {

// Reads width and height from a PNG's header without decoding; false if it is no PNG.
bool pngSize(std::string_view png, int& width, int& height);

// True when every chunk of a PNG lies inside its bytes, from its header to its end; else
// false and why. Checked before the PNG library sees a picture.
bool pngChunksFit(std::string_view png, std::string& error);

// Decodes a PNG to ARGB; nullptr and error when it is no PNG, when its header does not
// give width x height, or when it does not decode. The common PNGs are read by
// platform/media/png_reader.h, the others by SDL2_image (libpng).
std::shared_ptr<Image> decodeMoviePng(std::string_view png, int width, int height, std::string& error);

// Encodes an ARGB image as PNG; empty on failure.
std::string encodePng(const Image& image);

}  // namespace kh
