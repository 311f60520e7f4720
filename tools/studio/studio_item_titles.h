// What a Persian pupil reads for a lesson and its items: Persian words with Persian digits
// ("علوم - درس ۲", "تمرین ۱"), used on the lesson pages and in the sample movies.
#pragma once
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/item_table.h"

namespace kh::studio {

// Persian digits for a number ("12" -> "۱۲").
std::string persianDigits(int n);
// The lesson as its book screen's tile names it: "درس ۲"; qoran's named lessons by their
// names ("وضو", "نماز"), the olum poems "شعر ۱".
std::string lessonName(const Lesson& lesson);
// The lesson's name under its book: "علوم - درس ۲", "قرآن - وضو", "علوم - شعر ۱".
std::string lessonTitle(const Lesson& lesson);
// An item's own name: "پویانمایی ۲" (animation), "تمرین ۱" (exercise), "آزمایش ۱" (az
// item), "وضو", "نماز ۳" (the namaz animations in their order), "شعر ۱" (a poem).
std::string itemTitle(const Item& item);

}  // namespace kh::studio
