// kahkeshan-studio: builds the app's content and artwork from our own sources.
#include <cstdio>
#include <cstring>

#include "tools/studio/commands.h"

namespace {
struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* help;
};
const Command kCommands[] = {
    {"package", kh::studio::runPackageCommand, "package --from DIR --out FILE.zip"},
    {"picture", kh::studio::runPictureCommand, "picture --out FILE [--size WxH] [--label TEXT]"},
    {"pages", kh::studio::runPagesCommand, "pages --out DIR"},
    {"sample-content", kh::studio::runSampleContentCommand, "sample-content --out DIR"},
    {"user", kh::studio::runUserCommand, "user --db FILE --id ID [--banner NAME]"},
    {"artwork", kh::studio::runArtworkCommand, "artwork --out DIR --doc FILE"},
    {"movie", kh::studio::runMovieCommand, "movie compile SRC.json OUT | movie info FILE..."},
    {"screens", kh::studio::runScreensCommand, "screens --out FILE"},
    {"icon", kh::studio::runIconCommand, "icon --out FILE.png --size N"},
};
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const auto& c : kCommands)
      if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "usage: kahkeshan-studio COMMAND ...\n");
  for (const auto& c : kCommands) std::fprintf(stderr, "  %s\n", c.help);
  return 2;
}
