// icon --out FILE.png --size N: the app's icon, the first planet of the menu's artwork,
// painted afresh at N x N pixels (so every size is sharp, none scaled from another).
#include <cstdio>
#include <string>

#include <SDL_ttf.h>

#include "tools/studio/art_canvas.h"
#include "tools/studio/art_pieces.h"
#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"

namespace kh::studio {

int runIconCommand(int argc, char** argv) {
  const char* usage = "icon --out FILE.png --size N";
  auto opts = CliOptions::parse(argc, argv, {"out", "size"}, usage);
  if (!opts) return 2;
  int size = 0;
  try {
    size = std::stoi(opts->get("size"));
  } catch (...) {
    size = 0;
  }
  if (!opts->has("out") || size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: %s (N from 16 to 1024)\n", usage);
    return 2;
  }
  TTF_Init();
  art::Canvas canvas(size, size);
  art::paintArt("planet1", canvas);
  std::string error;
  const bool saved = canvas.savePng(opts->get("out"), error);
  TTF_Quit();
  if (!saved) {
    std::fprintf(stderr, "icon: cannot write %s: %s\n", opts->get("out").c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
