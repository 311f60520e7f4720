// The screens command (its arguments are in the table of commands.cpp): writes the screen
// document (assets/screens.json is its output).
#include <cstdio>
#include <string>

#include "platform/base/files.h"
#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_screens.h"

namespace kh::studio {

int runScreensCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  std::string error;
  if (!files::writeAtomic(opts->get("out"), screenDocumentText(), error)) {
    std::fprintf(stderr, "screens: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
