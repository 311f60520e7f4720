// Sound through SDL2_mixer: built-in sounds by name (the screen document's sound table,
// files under the assets folder), sounds from encoded bytes held by movies, stop all.
// When audio cannot be opened (no device, the dummy driver refusing) it stays silent and
// every call is harmless; on a machine with no sound output at all it does not try (see
// sound_output.h) and says so in one trace line.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "platform/display/screen_document.h"
#include "platform/media/sound.h"

namespace kh {

class DebugLog;

class SdlSound : public Sound {
 public:
  SdlSound(const ScreenDocument& doc, std::filesystem::path assetsDir, DebugLog& log);
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void play(const std::string& name) override;
  int playBytes(const std::string& bytes) override;
  void stopAll() override;
  bool audioOpen() const { return open_; }

 private:
  int playChunk(Mix_Chunk* chunk);
  void freeFinished();

  const ScreenDocument& doc_;
  std::filesystem::path assets_;
  DebugLog& log_;
  bool open_ = false;
  bool ownsSubsystem_ = false;
  std::map<std::string, Mix_Chunk*> named_;            // null: the file failed to load
  std::vector<std::pair<int, Mix_Chunk*>> fromBytes_;  // channel, chunk
};

}  // namespace kh
