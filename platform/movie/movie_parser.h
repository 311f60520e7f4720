// Reads a movie file (docs/movie-format.md) into MovieData. Every length, count and index is
// checked before use; a bad file gives nullptr and a one-line reason, never a crash. Memory
// stays bounded by the file's size: nothing is reserved from a declared count before the
// bytes left can hold it, and decoded pictures have a budget per byte of the file.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/movie/movie_format.h"

namespace kh {

// Pictures are decoded here (platform/movie/movie_picture.h); one that does not decode fails the file.
std::shared_ptr<const MovieData> parseMovie(std::string_view bytes, std::string& error);

}  // namespace kh
