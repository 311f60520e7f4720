// package --from DIR --out FILE.zip: zips a folder's contents, names relative to DIR.
#include <cstdio>

#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"
#include "tools/studio/studio_zip_writer.h"

namespace kh::studio {

int runPackageCommand(int argc, char** argv) {
  const char* usage = "package --from DIR --out FILE.zip";
  auto opts = CliOptions::parse(argc, argv, {"from", "out"}, usage);
  if (!opts) return 2;
  if (!opts->has("from") || !opts->has("out")) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  std::vector<ZipWriteEntry> entries;
  std::string error;
  if (!collectFolder(opts->get("from"), entries, error) || !writeZipFile(opts->get("out"), entries, error)) {
    std::fprintf(stderr, "package: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kh::studio
