/*
 * Decides whether opening audio is worth trying, by looking for traces of a sound server or a
 * playback device in the environment and file system. shouldOpenAudio settles the cases that need
 * no search and otherwise passes this machine's places to soundOutputPresent.
 */
#include "frontend/sound_output.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <SDL.h>

namespace kh {

SoundPlaces SoundPlaces::ofThisMachine() {
  SoundPlaces p;
  if (const char* d = SDL_getenv("XDG_RUNTIME_DIR")) p.runtimeDir = d;
  if (const char* s = SDL_getenv("PULSE_SERVER")) p.pulseServer = s;
  return p;
}

bool soundOutputPresent(const SoundPlaces& places) {
  namespace fs = std::filesystem;
  // With an error code, a missing or unreadable folder counts as no output instead of throwing.
  std::error_code ec;
  if (!places.pulseServer.empty()) return true;
  if (!places.runtimeDir.empty()) {
    fs::path run(places.runtimeDir);
    if (fs::exists(run / "pulse" / "native", ec) || fs::exists(run / "pipewire-0", ec)) return true;
  }
  for (fs::directory_iterator it(places.devSnd, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Playback devices are named pcmC<card>D<device>p.
    if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') return true;
  }
  return false;
}

bool shouldOpenAudio() {
  if (std::string_view(SDL_GetPlatform()) != "Linux") return true;
  const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
  // An empty variable counts as unset.
  if (chosen && *chosen) return true;
  return soundOutputPresent(SoundPlaces::ofThisMachine());
}

}  // namespace kh
