// The icon command (its arguments are in the table of commands.cpp): the app's icon, the
// first planet of the menu's artwork, painted afresh at N x N pixels (so every size is
// sharp, none scaled from another).
#include <cstdio>
#include <optional>
#include <string>

#include <SDL_ttf.h>

#include "tools/studio/art_canvas.h"
#include "tools/studio/art_pieces.h"
#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"

namespace kh::studio {

int runIconCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  const std::optional<int> size = opts->number("size", 16, 1024);
  if (!size) return 2;
  TTF_Init();
  art::Canvas canvas(*size, *size);
  std::string error;
  bool saved = false;
  if (!art::paintArt("planet1", canvas)) error = "no painter for the art key planet1";
  else saved = canvas.savePng(opts->get("out"), error);
  TTF_Quit();
  if (!saved) {
    std::fprintf(stderr, "icon: cannot write %s: %s\n", opts->get("out").c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
