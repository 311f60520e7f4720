// pages --out DIR: the four link pages of the panel server.
#include <cstdio>

#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_link_pages.h"

namespace kh::studio {

int runPagesCommand(int argc, char** argv) {
  const char* usage = "pages --out DIR";
  auto opts = CliOptions::parse(argc, argv, {"out"}, usage);
  if (!opts) return 2;
  if (!opts->has("out")) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  std::string error;
  if (!writeLinkPages(opts->get("out"), error)) {
    std::fprintf(stderr, "pages: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
