/*
 * Answers the app's system requests on the desktop by passing them to the event loop, SDL or the C
 * library.
 */
#include "frontend/sdl_system.h"

#include <malloc.h>

#include <SDL.h>

#include "platform/base/debug_log.h"
#include "platform/loop/event_loop.h"

namespace kh {

void SdlSystem::requestStoragePermission(std::function<void(const std::string&)> onResult) {
  // The answer goes through the loop, not from inside this call; an empty callback is accepted.
  loop_.post([onResult = std::move(onResult)] {
    if (onResult) onResult("granted");
  });
}

void SdlSystem::openUrl(const std::string& url) {
  log_.trace("open-url " + url);
  if (SDL_OpenURL(url.c_str()) != 0) log_.trace(std::string("LOG ERROR: cannot open the browser: ") + SDL_GetError());
}

void SdlSystem::exitApp() {
  log_.trace("exit");
  // Set before quitting, so exited() is already true when the loop ends.
  exited_ = true;
  loop_.quit();
}

void SdlSystem::reclaimMemory() { malloc_trim(0); }

void SdlSystem::backKeyDefault() { exitApp(); }

}  // namespace kh
