/*
 * Plays sounds on mixer channels from two sources: named files, loaded on first use and kept until
 * destruction, and encoded bytes, decoded anew for each call. The constructor alone decides
 * whether audio opens; if it does not, open_ stays false and the play and stop calls return at
 * once. Both sources go through playChunk. A finished byte sound keeps its memory until the next
 * playBytes or stopAll, or the destructor, frees it.
 */
#include "frontend/sdl_sound.h"

#include <cstdio>

#include <SDL.h>

#include "frontend/sound_output.h"
#include "platform/base/debug_log.h"

namespace kh {

SdlSound::SdlSound(const ScreenDocument& doc, std::filesystem::path assetsDir, DebugLog& log)
    : doc_(doc), assets_(std::move(assetsDir)), log_(log) {
  if (!SDL_WasInit(SDL_INIT_AUDIO) && !shouldOpenAudio()) {
    // Said on the terminal as well: the window's log echo may not be on yet.
    std::fprintf(stderr, "sound: no sound card here, the app runs silent\n");
    log_.trace("sound: no sound card here, the app runs silent");
    return;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log_.trace(std::string("sound: no audio (") + SDL_GetError() + ")");
      return;
    }
    // Set before the mixer opens, so the destructor stops the subsystem even when Mix_OpenAudio
    // fails. One started elsewhere is left running.
    ownsSubsystem_ = true;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log_.trace(std::string("sound: cannot open audio (") + Mix_GetError() + ")");
    return;
  }
  Mix_AllocateChannels(16);
  open_ = true;
}

SdlSound::~SdlSound() {
  if (open_) {
    // Channels stop first because they read from the chunks freed next.
    Mix_HaltChannel(-1);
    for (auto& [n, c] : named_)
      if (c) Mix_FreeChunk(c);
    for (auto& [ch, c] : fromBytes_) Mix_FreeChunk(c);
    Mix_CloseAudio();
  }
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlSound::playChunk(Mix_Chunk* chunk) {
  int ch = Mix_PlayChannel(-1, chunk, 0);
  if (ch < 0) {
    // Every channel busy: add a few and try once more.
    Mix_AllocateChannels(Mix_AllocateChannels(-1) + 8);
    ch = Mix_PlayChannel(-1, chunk, 0);
  }
  return ch;
}

void SdlSound::play(const std::string& name) {
  if (!open_) return;
  auto it = named_.find(name);
  if (it == named_.end()) {
    // A failure is stored as null, so a bad name is traced once and stays silent afterwards.
    Mix_Chunk* chunk = nullptr;
    auto file = doc_.sounds.find(name);
    if (file == doc_.sounds.end()) {
      log_.trace("sound: no sound named " + name);
    } else {
      auto path = assets_ / file->second;
      chunk = Mix_LoadWAV(path.string().c_str());
      if (!chunk) log_.trace("sound: cannot load " + path.string() + " (" + Mix_GetError() + ")");
    }
    it = named_.emplace(name, chunk).first;
  }
  if (it->second && playChunk(it->second) < 0) log_.trace("sound: cannot play " + name);
}

void SdlSound::freeFinished() {
  for (auto it = fromBytes_.begin(); it != fromBytes_.end();) {
    // Channels get reused: if channel 3 now plays another chunk, the one recorded here has ended
    // although Mix_Playing(3) is true.
    if (it->first < 0 || !Mix_Playing(it->first) || Mix_GetChunk(it->first) != it->second) {
      Mix_FreeChunk(it->second);
      it = fromBytes_.erase(it);
    } else {
      ++it;
    }
  }
}

int SdlSound::playBytes(const std::string& bytes) {
  if (!open_ || bytes.empty()) return -1;
  freeFinished();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return -1;
  // The chunk holds its own decoded copy, so the bytes need not outlive the call.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (!chunk) {
    log_.trace(std::string("sound: cannot decode movie sound (") + Mix_GetError() + ")");
    return -1;
  }
  int ch = playChunk(chunk);
  if (ch < 0) {
    Mix_FreeChunk(chunk);
    return -1;
  }
  fromBytes_.emplace_back(ch, chunk);
  return ch;
}

void SdlSound::stopAll() {
  if (!open_) return;
  // Halting first lets freeFinished release every byte chunk; named ones stay loaded.
  Mix_HaltChannel(-1);
  freeFinished();
}

}  // namespace kh
