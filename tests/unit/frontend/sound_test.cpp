// SdlSound plays the built-in chimes and movie sounds without trouble on the dummy audio
// driver, and stays harmless with unknown names and bytes that are no sound.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <SDL.h>

#include "frontend/sdl_sound.h"
#include "platform/debug_log.h"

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

}  // namespace
}  // namespace kh
