// Placeholder until this command is built.
#include <cstdio>

#include "tools/studio/commands.h"

namespace kh::studio {
int runUserCommand(int, char**) {
  std::fprintf(stderr, "not built yet\n");
  return 1;
}
}  // namespace kh::studio
