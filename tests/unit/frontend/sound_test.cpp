// SdlSound plays the built-in chimes and movie sounds without trouble on the dummy audio
// driver, and stays harmless with unknown names and bytes that are no sound; a machine
// without a card or a sound server is told apart from one with either.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <SDL.h>

#include "frontend/sdl_sound.h"
#include "frontend/sound_output.h"
#include "platform/base/debug_log.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

const std::filesystem::path kAssets = KAHKESHAN_APPDIR "/assets";

TEST(SdlSound, PlaysNamedAndByteSoundsAndStops) {
  std::string error;
  auto doc = ScreenDocument::load(kAssets / "screens.json", error);
  ASSERT_TRUE(doc) << error;
  DebugLog log;
  // No sound card in test runs: the dummy driver plays in real time, silently.
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    SdlSound sound(*doc, kAssets, log);
    for (int n = 1; n <= 8; ++n) sound.play("vp" + std::to_string(n));
    sound.play("no_such_sound");
    EXPECT_TRUE(log.contains("no sound named no_such_sound"));
    std::ifstream in(kAssets / "sounds" / "vp3.wav", std::ios::binary);
    std::stringstream wav;
    wav << in.rdbuf();
    ASSERT_GT(wav.str().size(), 1000u) << "the studio wrote the chime";
    EXPECT_TRUE(sound.audioOpen()) << "the dummy driver opens";
    int ch = sound.playBytes(wav.str());
    if (sound.audioOpen()) {
      EXPECT_GE(ch, 0);
    }
    EXPECT_EQ(sound.playBytes("not a sound at all"), -1);
    EXPECT_EQ(sound.playBytes(""), -1);
    sound.stopAll();
    sound.stopAll();
    for (int i = 0; i < 40; ++i) sound.playBytes(wav.str());  // more than the channels at hand
    sound.stopAll();
  }
}

TEST(SdlSound, SilentWhenAudioCannotOpen) {
  ScreenDocument doc;
  DebugLog log;
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlSound sound(doc, kAssets, log);
    EXPECT_FALSE(sound.audioOpen());
    sound.play("vp1");
    EXPECT_EQ(sound.playBytes("RIFF...."), -1);
    sound.stopAll();
  }
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SoundOutput, ACardOrASoundServerIsASoundOutput) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::vector<const char*> devSnd;   // entries made in the ALSA device folder
    std::vector<const char*> runtime;  // files made in the runtime folder
    const char* pulseServer;
    bool expected;
  } cases[] = {
      {"nothing at all (a container, a virtual display)", {}, {}, "", false},
      {"a card that only records and the timer", {"controlC0", "pcmC0D0c", "timer", "seq"}, {}, "", false},
      {"a card with a playback device", {"controlC0", "pcmC0D0p"}, {}, "", true},
      {"a second card that plays", {"pcmC1D3p"}, {}, "", true},
      {"a PulseAudio server of the user", {}, {"pulse/native"}, "", true},
      {"a PipeWire server of the user", {}, {"pipewire-0"}, "", true},
      {"a runtime folder without a server", {}, {"dconf/user"}, "", false},
      {"a sound server named outright", {}, {}, "tcp:127.0.0.1:4713", true},
  };
  for (const auto& c : cases) {
    test::TempDir dir("sound");
    SoundPlaces places;
    places.devSnd = dir / "snd";
    fs::create_directories(places.devSnd);
    for (const char* e : c.devSnd) std::ofstream(places.devSnd / e).put('\n');
    places.runtimeDir = (dir / "run").string();
    for (const char* f : c.runtime) {
      fs::create_directories((dir / "run" / f).parent_path());
      std::ofstream(dir / "run" / f).put('\n');
    }
    places.pulseServer = c.pulseServer;
    EXPECT_EQ(soundOutputPresent(places), c.expected) << c.what;
  }
  SoundPlaces missing;
  missing.devSnd = "/no/such/folder";
  EXPECT_FALSE(soundOutputPresent(missing)) << "no ALSA device folder at all";
}

TEST(SoundOutput, AnAudioDriverChosenInTheEnvironmentIsAlwaysTried) {
  // The test binaries choose the dummy driver: audio is opened, whatever the machine has.
  ASSERT_NE(SDL_getenv("SDL_AUDIODRIVER"), nullptr);
  EXPECT_TRUE(shouldOpenAudio());
}

}  // namespace
}  // namespace kh
