// What must hold for any input of the fuzz targets in tests/fuzz/, written once: each
// target calls its check and aborts on a non-empty answer (the violation), and the unit
// tests run the same checks over the kept corpora and regressions. A check returns "" when
// the input was handled as it must be (refused cleanly counts as handled).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kh::fuzz {

// The PNG reader alone: a PNG it reads has its header's size, within the cap, and the
// pixels SDL_image (libpng) gives; one it declines leaves no image.
std::string checkPng(std::string_view png);
// SDL_image's (libpng's) reading of a PNG, the reference the reader is held to: its ARGB
// pixels row by row and its size; no pixels when it refuses the file.
std::vector<std::uint32_t> pixelsBySdlImage(std::string_view png, int& width, int& height);

// The zip reader on any bytes as a file in scratch (a folder of its own): an archive that
// opens lists entries whose refusals match their names, unpacks each allowed file entry
// to exactly its declared size or fails with a reason; the raw walk of the central
// directory's stored names never reads outside the file.
std::string checkZip(std::string_view bytes, const std::filesystem::path& scratch);

// The staged install of any bytes as a package into a target inside scratch, beside an
// outside folder and with a link to it in the target: nothing outside the target appears
// or changes, nothing is followed through a link, a failed install leaves the target as it
// was, a finished one changes only its top-level items and leaves no staging. The low bits
// of variant choose the options (required top-level item, only that item, no hard links).
std::string checkInstall(std::string_view bytes, const std::filesystem::path& scratch, unsigned variant);

// Mutated zip bytes mostly fail libzip's own checks before the installer sees an entry, so
// an install input is also read as a list of entries and made into a real archive, which
// reaches the installer's handling of names, kinds and collisions: records split by 0xFF
// bytes, each a flags byte (bit 0 a folder, bit 1 a symbolic link, bit 2 stored), the name
// up to a NUL, then the contents (a link's target). Empty when no entry could be made.
std::string archiveFromRecords(std::string_view input, const std::filesystem::path& file);
// checkInstall of the input as zip bytes and as records, the options chosen by its length.
std::string checkInstallInput(std::string_view input, const std::filesystem::path& scratch);

// The screen document loader: a document that loads holds only numbers within their
// bounds and places on a stage position by position; one that fails says why in one line.
std::string checkScreenDocument(std::string_view json);

// The glyph table: a table that loads maps bytes only to Unicode scalar values and draws
// as valid UTF-8; one that fails says why in one line.
std::string checkGlyphTable(std::string_view text);

// A folder of its own for one fuzzing process, made fresh under the temporary folder.
std::filesystem::path scratchFolder(const char* target);

// True when text is one line of printable text (bytes 0x80 and above allowed).
inline bool oneLine(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return !text.empty();
}

}  // namespace kh::fuzz
