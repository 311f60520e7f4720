#include "frontend/window.h"

#include "platform/display.h"

namespace kh {

AppWindow::AppWindow(Stage& stage, System& system, const ScreenDocument& doc, std::filesystem::path assetsDir)
    : stage_(stage), doc_(doc), assets_(std::move(assetsDir)), input_(stage, system) {}

std::unique_ptr<AppWindow> AppWindow::open(Stage& stage, System& system, const ScreenDocument& doc,
                                           const std::filesystem::path& assetsDir, const Options& options,
                                           std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // Touch stays touch: no mouse events made from fingers, no fingers made from the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  std::unique_ptr<AppWindow> w(new AppWindow(stage, system, doc, assetsDir));
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.width, options.height, flags);
  if (!w->window_) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!w->sdl_) w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->sdl_) {
    error = std::string("cannot make a renderer: ") + SDL_GetError();
    return nullptr;
  }
  w->renderer_ = std::make_unique<Renderer>(w->sdl_, doc, assetsDir);
  return w;
}

AppWindow::~AppWindow() {
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool AppWindow::pollInput() {
  SDL_Event e;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      SDL_GetWindowSize(window_, &ww, &wh);
    if (!input_.handle(e, ww, wh)) closed_ = true;
  }
  return !closed_;
}

void AppWindow::drawFrame() {
  renderer_->draw(stage_);
  SDL_RenderPresent(sdl_);
}

bool AppWindow::screenshot(const std::string& pngPath, std::string& error) {
  return renderStageToPng(stage_, doc_, assets_, pngPath, error);
}

}  // namespace kh
