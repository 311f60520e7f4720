/*
 * Builds the content paths from one constant and exposes them by name. Until set() runs, the five
 * strings are empty and isSet() is false.
 */
#include "content/content_root.h"

#include "catalogue/catalogue.h"

namespace kh {

void ContentRoot::set() {
  baseDir_ = std::string(kContentRoot);
  tashvigh_ = baseDir_ + "tashvigh";
  tizer_ = baseDir_ + "tizer";
  tashvighZip_ = baseDir_ + "tashvigh.zip";
  tizerZip_ = baseDir_ + "tizer.zip";
}

// This uses the constant, not baseDir_, so it works before set() too. The argument must be
// relative: an absolute path would replace everything before it.
std::filesystem::path ContentRoot::resolve(const std::string& relativeToRoot) const {
  return storage_ / std::string(kContentRoot) / relativeToRoot;
}

std::optional<std::string> ContentRoot::field(const std::string& name) const {
  if (name == "baseDir") return baseDir_;
  if (name == "tashvigh") return tashvigh_;
  if (name == "tizer") return tizer_;
  if (name == "tashvighZip") return tashvighZip_;
  if (name == "tizerZip") return tizerZip_;
  return std::nullopt;
}

void ContentRoot::fieldNames(std::vector<std::string>& out) const {
  for (const char* n : {"baseDir", "tashvigh", "tizer", "tashvighZip", "tizerZip"}) out.emplace_back(n);
}

}  // namespace kh
