// Whether a machine can play sound at all, asked before SDL's audio drivers are tried.
// On Linux without a sound card and without a sound server, SDL's ALSA driver fails after
// alsa-lib has written a screenful of error lines to the terminal; there the app skips
// audio and runs silent with one line of its own.
#pragma once
#include <filesystem>
#include <string>

namespace kh {

// The places that show a sound output on Linux.
struct SoundPlaces {
  std::filesystem::path devSnd = "/dev/snd";  // ALSA devices: a card has pcmC*D*p entries
  std::string runtimeDir;                     // $XDG_RUNTIME_DIR: pulse/native, pipewire-0
  std::string pulseServer;                    // $PULSE_SERVER: a sound server named outright

  // The places of this machine, from its environment.
  static SoundPlaces ofThisMachine();
};

// True when there is a card with a playback device, or a PulseAudio or PipeWire server.
bool soundOutputPresent(const SoundPlaces& places);

// What the app's sound should do before SDL opens audio: false when it should not try,
// because this is Linux, no audio driver was chosen through SDL_AUDIODRIVER, and no
// sound output is present.
bool shouldOpenAudio();

}  // namespace kh
