/*
 * Fills the settings from compiled-in defaults and changes single fields by name, parsing and
 * checking numbers before they are stored, so a refused value leaves its field as it was.
 */
#include "platform/base/settings.h"

#include <charconv>

#include "build_settings.h"

namespace kh {

namespace {
std::vector<std::string> splitRoots(const std::string& text) {
  std::vector<std::string> roots;
  std::string::size_type start = 0;
  // Empty pieces are dropped: "/a::/b:" gives "/a" and "/b". The last piece ends at the text's
  // size, which puts start past it and stops the loop.
  while (start <= text.size()) {
    auto end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) roots.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return roots;
}
}  // namespace

Settings Settings::defaults() {
  Settings s;
  s.content_server = KAHKESHAN_DEFAULT_CONTENT_SERVER;
  s.panel_server = KAHKESHAN_DEFAULT_PANEL_SERVER;
  s.report_server = KAHKESHAN_DEFAULT_REPORT_SERVER;
  s.ca_file = KAHKESHAN_DEFAULT_CA_FILE;
  s.package_id = KAHKESHAN_DEFAULT_PACKAGE_ID;
  s.movie_ext = KAHKESHAN_DEFAULT_MOVIE_EXT;
  // The default is text, so it takes the same parsing and range check as an override.
  s.set("fps", KAHKESHAN_DEFAULT_FPS);
  s.removable_roots = splitRoots(KAHKESHAN_DEFAULT_REMOVABLE_ROOTS);
  return s;
}

bool Settings::set(const std::string& name, const std::string& value) {
  if (name == "content_server") content_server = value;
  else if (name == "panel_server") panel_server = value;
  else if (name == "report_server") report_server = value;
  else if (name == "ca_file") ca_file = value;
  else if (name == "package_id") package_id = value;
  else if (name == "movie_ext") movie_ext = value;
  else if (name == "removable_roots") removable_roots = splitRoots(value);
  else if (name == "fps") {
    int v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars stops at the first character it cannot use, so p must have reached the end: "30x"
    // is refused, and so is an empty value.
    if (ec != std::errc() || p != value.data() + value.size() || v < 1 || v > 240) return false;
    fps = v;
  } else if (name == "random_seed") {
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // An unsigned parse takes no minus sign, and 4294967296 is out of range; both return false.
    if (ec != std::errc() || p != value.data() + value.size()) return false;
    random_seed = v;
  } else {
    return false;
  }
  return true;
}

}  // namespace kh
