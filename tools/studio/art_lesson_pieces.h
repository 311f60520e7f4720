// Artwork of the lesson pages: the item tiles of the three kinds (animation, exercise, az
// item), each told apart by its colour and its picture, the star badge's five pictures
// and the page arrows.
#pragma once
#include <string>

#include "tools/studio/art_canvas.h"

namespace kh::studio::art {

// Paints the art key when it is one of the lesson pages' ("item_animation",
// "item_exercise", "item_az", "badge#1" .. "badge#5", "page_next", "page_prev"); false for
// any other key.
bool paintLessonArt(const std::string& key, Canvas& canvas);

}  // namespace kh::studio::art
