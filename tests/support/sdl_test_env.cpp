// Every test binary runs SDL with its dummy video and audio drivers unless the caller chose
// others, so tests need neither a display nor a sound card.
#include <cstdlib>

namespace {
const bool kDriversChosen = [] {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace
