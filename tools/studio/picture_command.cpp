// The picture command (its arguments are in the table of commands.cpp): a placeholder
// picture.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_picture.h"
#include "tools/studio/whole_number.h"

namespace kh::studio {

// Returns 2 for arguments that can't be used, 1 when the picture can't be made and 0 on success.
// Without --size the request keeps the width and height it was built with.
int runPictureCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  PictureRequest req;
  req.outPath = opts->get("out");
  req.label = opts->get("label");
  if (opts->has("size")) {
    const std::string size = opts->get("size");
    const std::size_t x = size.find('x');
    const std::optional<int> w = wholeNumber(std::string_view(size).substr(0, x));
    // With no 'x' in the text, x + 1 would wrap to 0 and the whole text would be read again as the
    // height, so "512" would pass as 512x512. The test for npos turns that into the usage error
    // below.
    const std::optional<int> h = x == std::string::npos ? std::nullopt : wholeNumber(size.substr(x + 1));
    if (!w || !h || std::min(*w, *h) < kMinPictureSide || std::max(*w, *h) > kMaxPictureSide) {
      std::fprintf(stderr, "picture: --size must be WxH, each a whole number from %d to %d, got '%s'\n",
                   kMinPictureSide, kMaxPictureSide, size.c_str());
      return 2;
    }
    req.width = *w;
    req.height = *h;
  }
  if (opts->has("style")) {
    const std::optional<int> style = opts->number("style", 0, std::numeric_limits<int>::max());
    if (!style) return 2;
    req.style = *style;
  } else {
    // The label picks the style here, so req.label must be set before this point.
    req.style = styleForText(req.label);
  }
  std::string error;
  if (!makePicture(req, error)) {
    std::fprintf(stderr, "picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
