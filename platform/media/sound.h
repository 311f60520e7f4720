// Sound: built-in sounds by name (the screen document's sound table), movie sounds, stop
// all. The frontend plays them through SDL2_mixer; the headless backend records them.
#pragma once
#include <string>
#include <vector>

namespace kh {

class DebugLog;

class Sound {
 public:
  virtual ~Sound() = default;
  // Starts a new playback of a built-in sound; earlier playbacks go on.
  virtual void play(const std::string& name) = 0;
  // Starts a sound from encoded bytes (WAV/OGG) held by a movie; returns a channel id or -1.
  virtual int playBytes(const std::string& bytes) = 0;
  virtual void stopAll() = 0;
};

class RecordingSound : public Sound {
 public:
  explicit RecordingSound(DebugLog& log) : log_(log) {}
  void play(const std::string& name) override;
  int playBytes(const std::string& bytes) override;
  void stopAll() override;
  const std::vector<std::string>& played() const { return played_; }

 private:
  DebugLog& log_;
  std::vector<std::string> played_;
};

}  // namespace kh
