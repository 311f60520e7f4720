#include "frontend/window.h"

#include <cmath>
#include <string_view>
#include <system_error>

#include <SDL_image.h>

#include "platform/display/display.h"

namespace kh {

namespace {

// A Linux machine without a graphics device, where OpenGL would be drawn in software.
bool noGraphicsDevice() {
  if (std::string_view(SDL_GetPlatform()) != "Linux") return false;
  const char* forced = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::string_view(forced) != "0") return true;
  std::error_code ec;
  return !std::filesystem::exists("/dev/dri", ec);
}

// A video subsystem started by startVideo that no window has taken over yet.
bool gVideoStarted = false;

}  // namespace

bool AppWindow::startVideo(std::string& error) {
  if (gVideoStarted) return true;
  if (noGraphicsDevice()) {
    // Default priority: the same hints set in the environment win.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  gVideoStarted = true;
  return true;
}

AppWindow::AppWindow(Stage& stage, System& system, const ScreenDocument& doc, std::filesystem::path assetsDir)
    : stage_(stage), doc_(doc), assets_(std::move(assetsDir)), input_(stage, system) {}

std::unique_ptr<AppWindow> AppWindow::open(Stage& stage, System& system, const ScreenDocument& doc,
                                           const std::filesystem::path& assetsDir, const Options& options,
                                           std::string& error) {
  bool softwareOnly = noGraphicsDevice();
  // The window owns the video subsystem from here: its destructor stops it.
  if (!startVideo(error)) return nullptr;
  gVideoStarted = false;
  // Touch stays touch: no mouse events made from fingers, no fingers made from the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  std::unique_ptr<AppWindow> w(new AppWindow(stage, system, doc, assetsDir));
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
  if (!w->window_) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  w->sdl_ = SDL_CreateRenderer(w->window_, -1, softwareOnly ? 0 : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!w->sdl_) w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->sdl_) {
    error = std::string("cannot make a renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  w->software_ = SDL_GetRendererInfo(w->sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  w->renderer_ = std::make_unique<Renderer>(
      w->sdl_, doc, assetsDir, w->software_ ? SDL_GetWindowPixelFormat(w->window_) : Uint32{SDL_PIXELFORMAT_UNKNOWN},
      options.log);
  // The app is made after the window: the first screen's art is decoded meanwhile.
  w->renderer_->art().decodeFirstScreen();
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
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SDL_GetWindowSize(window_, &ww, &wh);
          mustDraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          mustDraw_ = true;
          break;
        default:
          break;
      }
    } else if (e.type == SDL_RENDER_TARGETS_RESET) {
      mustDraw_ = true;
    } else if (e.type == SDL_RENDER_DEVICE_RESET) {
      // The textures went with the device.
      renderer_->clearCaches();
      mustDraw_ = true;
    }
    if (!input_.handle(e, ww, wh)) closed_ = true;
  }
  return !closed_;
}

bool AppWindow::drawFrame() {
  std::uint64_t sig = renderer_->signature(stage_);
  if (!mustDraw_ && sig == shownSignature_) return false;
  renderer_->draw(stage_);
  SDL_RenderPresent(sdl_);
  shownSignature_ = sig;
  mustDraw_ = false;
  ++framesDrawn_;
  return true;
}

bool AppWindow::screenshot(const std::string& pngPath, std::string& error) {
  std::uint64_t sig = renderer_->signature(stage_);
  std::error_code ec;
  if (pngPath == shotPath_ && sig == shotSignature_ && std::filesystem::exists(pngPath, ec)) return true;
  // Drawn afresh and read back before it is shown: what the window shows, nothing else.
  renderer_->draw(stage_);
  const Letterbox& box = renderer_->letterbox();
  int lw = std::max(1, static_cast<int>(std::lround(stage_.width())));
  int lh = std::max(1, static_cast<int>(std::lround(stage_.height())));
  SDL_Rect area{static_cast<int>(std::lround(box.offsetX)), static_cast<int>(std::lround(box.offsetY)),
                std::max(1, static_cast<int>(std::lround(lw * box.scale))),
                std::max(1, static_cast<int>(std::lround(lh * box.scale)))};
  SDL_Surface* shown = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool read = shown && SDL_RenderReadPixels(sdl_, &area, SDL_PIXELFORMAT_ARGB8888, shown->pixels, shown->pitch) == 0;
  if (!read) error = std::string("cannot read the window's pixels: ") + SDL_GetError();
  SDL_RenderPresent(sdl_);
  shownSignature_ = sig;
  mustDraw_ = false;
  ++framesDrawn_;
  if (!read) {
    SDL_FreeSurface(shown);
    return false;
  }
  // The window shows every pixel opaque, whatever the back buffer keeps in its alpha.
  for (int y = 0; y < shown->h; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(shown->pixels) + static_cast<std::ptrdiff_t>(y) * shown->pitch);
    for (int x = 0; x < shown->w; ++x) row[x] |= 0xff000000u;
  }
  SDL_Surface* out = shown;
  if (area.w != lw || area.h != lh) {
    out = SDL_CreateRGBSurfaceWithFormat(0, lw, lh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out || SDL_SoftStretchLinear(shown, nullptr, out, nullptr) != 0) {
      error = std::string("cannot scale the window's picture: ") + SDL_GetError();
      SDL_FreeSurface(out);
      SDL_FreeSurface(shown);
      return false;
    }
    SDL_FreeSurface(shown);
  }
  auto parent = std::filesystem::path(pngPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Written beside the file and renamed over it, so whoever reads the picture meanwhile
  // finds the last one whole, never one half written.
  const std::string part = pngPath + ".part";
  bool saved = IMG_SavePNG(out, part.c_str()) == 0;
  if (!saved) error = std::string("cannot write ") + part + ": " + IMG_GetError();
  SDL_FreeSurface(out);
  if (saved) {
    std::filesystem::rename(part, pngPath, ec);
    saved = !ec;
    if (!saved) error = "cannot move " + part + " over " + pngPath + ": " + ec.message();
  }
  if (!saved) std::filesystem::remove(part, ec);
  if (saved) {
    shotPath_ = pngPath;
    shotSignature_ = sig;
  }
  return saved;
}

}  // namespace kh
