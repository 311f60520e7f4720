// The pages command (its arguments are in the table of commands.cpp): the four link pages
// of the panel server.
#include <cstdio>

#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_link_pages.h"

namespace kh::studio {

int runPagesCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  std::string error;
  if (!writeLinkPages(opts->get("out"), error)) {
    std::fprintf(stderr, "pages: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
