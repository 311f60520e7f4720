// Texts the content subsystem shows to the pupil, in the display font's 8-bit glyph
// encoding (each character below is the one Windows-1252 byte it stands for), put into
// text fields exactly as stored.
#pragma once
#include <string>

namespace kh {

// The book screens' message box: the content server cannot be reached.
const std::string& unreachableText();
// The book screens' message box: a lesson package could not be fetched or installed.
const std::string& downloadFailedText();
// The main menu's content panel while a start-up package downloads.
const std::string& panelDownloadingText();
// The main menu's content panel after a start-up package failed.
const std::string& panelFailedText();

}  // namespace kh
