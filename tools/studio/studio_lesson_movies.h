// The movies each lesson package holds, by item name (without the movie extension): the
// lesson's items in the item table's order (animations, exercises, az items; the named
// qoran lessons' and the single movies). Used to fill the sample packages.
#pragma once
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace kh::studio {

std::vector<std::string> lessonMovieNames(const kh::Lesson& lesson);

}  // namespace kh::studio
