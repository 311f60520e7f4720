// The picture command (its arguments are in the table of commands.cpp): a placeholder
// picture.
#include <cstdio>

#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_picture.h"

namespace kh::studio {

int runPictureCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  PictureRequest req;
  req.outPath = opts->get("out");
  req.label = opts->get("label");
  if (opts->has("size")) {
    const std::string size = opts->get("size");
    char rest = 0;
    if (std::sscanf(size.c_str(), "%dx%d%c", &req.width, &req.height, &rest) != 2) {
      std::fprintf(stderr, "picture: size must be WxH, got %s\n", size.c_str());
      return 2;
    }
  }
  if (opts->has("style")) {
    const std::string style = opts->get("style");
    char rest = 0;
    if (std::sscanf(style.c_str(), "%d%c", &req.style, &rest) != 1 || req.style < 0) {
      std::fprintf(stderr, "picture: style must be a number, got %s\n", style.c_str());
      return 2;
    }
  } else {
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
