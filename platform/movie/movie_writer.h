// Writes MovieData as a movie file (docs/movie-format.md). It writes what it is given,
// checked or not (the studio checks its sources; tests write broken files on purpose).
// Pictures are written from MoviePicture::png.
#pragma once
#include <string>

#include "platform/movie/movie_format.h"

namespace kh {

std::string writeMovie(const MovieData& movie);

}  // namespace kh
