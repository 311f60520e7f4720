// Placeholder until this command is built.
#include <cstdio>

#include "tools/studio/commands.h"

namespace kh::studio {
int runPictureCommand(int, char**) {
  std::fprintf(stderr, "not built yet\n");
  return 1;
}
}  // namespace kh::studio
