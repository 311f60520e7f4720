// The movie compiler: a JSON movie source (docs/movie-format.md, "Source") into MovieData,
// then into a movie file. Every name, frame and index of the source is checked, polygons
// are triangulated here (ear clipping), and the written file is read back by the app's own
// parser before it counts as made.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/movie/movie_format.h"

namespace kh::studio {

// Reads an asset the source names (a picture or sound file) into bytes.
using MovieAssetReader = std::function<bool(const std::string& name, std::string& bytes, std::string& error)>;

bool compileMovieSource(const nlohmann::json& source, const MovieAssetReader& read, MovieData& out, std::string& error);

// Source to file bytes, checked by parsing them back.
bool compileMovieFile(const nlohmann::json& source, const MovieAssetReader& read, std::string& fileBytes,
                      std::string& error);

// Triangles (index triples) filling a simple polygon; false if it is not simple.
bool triangulatePolygon(const std::vector<MoviePoint>& points, std::vector<std::uint16_t>& triangles);

}  // namespace kh::studio
