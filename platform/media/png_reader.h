// Decoding of the PNGs movies hold (8 bits a sample, not interlaced: gray, gray with alpha,
// RGB, RGBA, palette), straight into ARGB pixels: libdeflate inflates the image data and
// the rows are unfiltered into the picture. libpng (through SDL_image) spends a small
// picture's decoding on zlib's inflate, its plain-C Paeth filter and two copies of the
// decoded surface; here a picture costs a fifth of that (bench/bench_movie.cpp). While a
// picture decodes its filtered rows are held beside it (its size once more).
//
// This reader is strict: anything it does not know for sure (another bit depth, interlacing,
// a checksum that does not match, a chunk out of place, too little or too much image data,
// a colour key SDL_image would treat its own way) makes it decline, and the caller then
// decodes the file with SDL_image, whose verdict on it stands. So a PNG decodes here exactly
// when it decodes there, to the same pixels.
#pragma once
#include <string_view>

#include "platform/media/image.h"

namespace kh {

// Decodes png into out (width x height as its header gives, at most kMaxPictureSide a
// side); false when this reader declines the file (out is then left empty). Nothing is
// allocated for a picture beyond that size, nor for one whose image data is too short to
// inflate to what its header declares.
bool readPlainPng(std::string_view png, Image& out);

}  // namespace kh
