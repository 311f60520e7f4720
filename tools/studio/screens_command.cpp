// screens --out FILE: writes the screen document (assets/screens.json is its output).
#include <cstdio>
#include <string>

#include "platform/base/files.h"
#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_screens.h"

namespace kh::studio {

int runScreensCommand(int argc, char** argv) {
  const char* usage = "screens --out FILE";
  auto opts = CliOptions::parse(argc, argv, {"out"}, usage);
  if (!opts) return 2;
  if (!opts->has("out")) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  std::string error;
  if (!files::writeAtomic(opts->get("out"), screenDocumentText(), error)) {
    std::fprintf(stderr, "screens: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
