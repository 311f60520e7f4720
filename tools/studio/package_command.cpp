// The package command (its arguments are in the table of commands.cpp): zips a folder's
// contents, names relative to the folder.
#include <cstdio>

#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_zip_writer.h"

namespace kh::studio {

int runPackageCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  std::vector<ZipWriteEntry> entries;
  std::string error;
  if (!collectFolder(opts->get("from"), entries, error) || !writeZipFile(opts->get("out"), entries, error)) {
    std::fprintf(stderr, "package: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
