/*
 * Holds the command table and what reads it: runStudio looks a name up and calls its handler,
 * printUsage lists the whole table, and commandUsage prints one command's lines. A bad command
 * line ends in status 2 with the usage on standard error, while the help command prints the same
 * list on standard output and returns 0.
 */
#include "tools/studio/commands.h"

#include <string>

namespace kh::studio {

namespace {

const char* kProgram = "kahkeshan-studio";

}  // namespace

const std::vector<StudioCommand>& studioCommands() {
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference.
  static const std::vector<StudioCommand> kCommands = {
      {"package", "--from DIR --out FILE.zip",
       "zips a folder's contents, names relative to DIR (entries in sorted order, folders first)", runPackageCommand},
      {"picture", "--out FILE.(jpg|png) [--size WxH] [--label TEXT] [--style N]",
       "a placeholder picture (1024x768 unless --size) with a label, in the colours of a style", runPictureCommand},
      {"pages", "--out DIR", "the four link pages of the panel server", runPagesCommand},
      {"sample-content", "--out DIR [--movie-ext .kmv]",
       "the whole tree the development server serves: packages, banners, link pages", runSampleContentCommand},
      {"user", "--db FILE --id ID [--banner NAME]", "replaces the USERS row of an existing working database copy",
       runUserCommand},
      {"artwork", "--out DIR --doc FILE",
       "paints every art key of the screen document and writes the planets' voice chimes", runArtworkCommand},
      {"movie", "compile SRC.json OUT", "compiles a JSON movie source; the files it names are relative to its folder",
       runMovieCommand},
      {"movie", "info FILE...", "one line per movie file: what it holds, or why it does not load", runMovieCommand},
      {"screens", "--out FILE", "the screen document (assets/screens.json is its output)", runScreensCommand},
      {"icon", "--out FILE.png --size N", "the app's icon at N x N pixels, N from 16 to 1024", runIconCommand},
      {"help", "", "this list", runHelpCommand},
  };
  return kCommands;
}

int runStudio(int argc, char** argv) {
  if (argc < 2) {
    printUsage(stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  // The first entry with the name wins. Both movie entries share one handler, which tells the
  // forms apart itself. The handler's argc counts the command's name, so 1 means no arguments.
  for (const StudioCommand& c : studioCommands())
    if (name == c.name) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "%s: unknown command %s\n", kProgram, argv[1]);
  printUsage(stderr);
  return 2;
}

void printUsage(std::FILE* to) {
  std::fprintf(to, "usage: %s COMMAND ARGUMENTS, one of:\n", kProgram);
  for (const StudioCommand& c : studioCommands())
    std::fprintf(to, "  %s%s%s\n      %s\n", c.name, *c.arguments ? " " : "", c.arguments, c.help);
}

// The first matching form is printed after "usage:" and later ones after blanks, so movie gets two
// lines. A name that is not in the table prints nothing and still gives 2.
int commandUsage(std::string_view name) {
  const char* lead = "usage:";
  for (const StudioCommand& c : studioCommands()) {
    if (name != c.name) continue;
    std::fprintf(stderr, "%s %s %s%s%s\n", lead, kProgram, c.name, *c.arguments ? " " : "", c.arguments);
    lead = "      ";
  }
  return 2;
}

// help: the usage list on standard output.
int runHelpCommand(int argc, char** argv) {
  if (argc > 1) return commandUsage(argv[0]);
  printUsage(stdout);
  return 0;
}

}  // namespace kh::studio
