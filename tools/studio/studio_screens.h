// The screen document, generated: the fixed screens laid out in studio_fixed_screens.cpp,
// the book and lesson screens from the catalogue and the item table
// (studio_book_screens.cpp, studio_lesson_screens.cpp), the report card and its pages from
// the report card's tables (studio_report_screens.cpp). `kahkeshan-studio screens` writes
// it; assets/screens.json is its committed output.
#pragma once
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tools/studio/studio_screen_parts.h"

namespace kh::studio {

inline constexpr double kStageW = 1024, kStageH = 768;

// Positions 1 and 2..83 (start and intro), 84 (main menu with the content panel).
std::vector<ScreenJson> startAndMenuPositions();
// 224, the movie player.
ScreenJson playerPosition();
// 225..231, the report card and its six book pages (studio_report_screens.cpp).
std::vector<ScreenJson> reportPositions();
// The eight planets of the main menu's carousel, created by name.
ScreenJson planetSymbols();

// The timeline position of a book's screen ("PLANET5" stands at 86); its lesson screens
// and their later pages follow it one position each.
int bookScreenPosition(const Book& book);
ScreenJson bookScreen(const Book& book);
std::vector<ScreenJson> lessonScreens(const Book& book);

// Controls shared by the screens that have them.
Ctl fullPicture(const std::string& name, const std::string& art);
Ctl backButton();
Ctl titleText(const std::string& name, const std::string& utf8, double size);

// The whole document, positions in timeline order.
ScreenJson screenDocument();
// As written to disk (one-space indentation, a final newline).
std::string screenDocumentText();

}  // namespace kh::studio
