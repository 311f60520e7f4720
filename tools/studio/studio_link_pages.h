// The four link pages of the panel server (friend, help, sokhan, about), in Persian, right
// to left: DIR/<name>/index.html, so any static server answers /panel/<name> with a page
// typed by its extension.
#pragma once
#include <filesystem>
#include <string>

namespace kh::studio {

bool writeLinkPages(const std::filesystem::path& dir, std::string& error);

}  // namespace kh::studio
