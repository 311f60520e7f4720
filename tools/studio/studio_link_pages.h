// The four link pages of the panel server (friend, help, sokhan, about): small HTML
// files without an extension, with our own neutral text.
#pragma once
#include <filesystem>
#include <string>

namespace kh::studio {

bool writeLinkPages(const std::filesystem::path& dir, std::string& error);

}  // namespace kh::studio
