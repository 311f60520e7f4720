// The offscreen renderer: the window's drawing into a surface at the layout size, for
// screenshots and headless runs.
#include <cmath>
#include <cstdio>

#include <SDL_image.h>

#include "frontend/renderer.h"
#include "platform/base/debug_log.h"

namespace kh {

namespace {
// A renderer that cannot be made: one line to the log, or to standard error without one.
void reportFailure(DebugLog* log, const std::string& what) {
  if (log) log->trace("renderer: " + what);
  else std::fprintf(stderr, "renderer: %s\n", what.c_str());
}
}  // namespace

// Each step returns early on failure, leaving renderer_ null; ok() tests just that, and the
// destructor frees whatever was already made.
OffscreenRenderer::OffscreenRenderer(const ScreenDocument& doc, const std::filesystem::path& assetsDir, DebugLog* log,
                                     bool decodeAhead) {
  // Rounded to whole pixels and kept at 1 or more: a width of 799.6 gives 800, and 0.2 gives 1.
  int w = std::max(1, static_cast<int>(std::lround(doc.width)));
  int h = std::max(1, static_cast<int>(std::lround(doc.height)));
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    reportFailure(log, std::string("offscreen surface: ") + SDL_GetError());
    return;
  }
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    reportFailure(log, std::string("software renderer: ") + SDL_GetError());
    return;
  }
  renderer_ = std::make_unique<Renderer>(sdl_, doc, assetsDir, SDL_PIXELFORMAT_ARGB8888, log);
  // A renderer made for a surface has no window, so without this outputSurface() would find
  // nothing for movies to draw into.
  renderer_->setTargetSurface(surface_);
  renderer_->art().setDecodeAhead(decodeAhead);
}

OffscreenRenderer::~OffscreenRenderer() {
  // The order matters: the Renderer's textures belong to sdl_, and sdl_ draws into surface_, so
  // each goes before what it relies on.
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::draw(const Stage& stage) {
  if (!renderer_) return;
  renderer_->draw(stage);
  // SDL may queue draw calls; presenting flushes them into surface_, which pixel() and savePng()
  // read directly.
  SDL_RenderPresent(sdl_);
}

std::uint32_t OffscreenRenderer::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  // pitch counts bytes and may include row padding, so the row is found in bytes before indexing
  // 32-bit pixels.
  const auto* row =
      static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

bool OffscreenRenderer::savePng(const std::string& pngPath, std::string& error) const {
  // surface_ can exist without renderer_ when the software renderer failed; saving then would
  // write a picture nothing was drawn into.
  if (!surface_ || !renderer_) {
    error = "no offscreen surface";
    return false;
  }
  std::error_code ec;
  auto parent = std::filesystem::path(pngPath).parent_path();
  // A bare file name has no parent to create. ec is not checked: if the folder is missing, the
  // save below fails and reports it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (IMG_SavePNG(surface_, pngPath.c_str()) != 0) {
    error = std::string("cannot write ") + pngPath + ": " + IMG_GetError();
    return false;
  }
  return true;
}

bool renderStageToPng(const Stage& stage, const ScreenDocument& doc, const std::filesystem::path& assetsDir,
                      const std::string& pngPath, std::string& error, DebugLog* log) {
  // One picture: its art is decoded as it is drawn, nothing ahead.
  OffscreenRenderer off(doc, assetsDir, log, /*decodeAhead=*/false);
  if (!off.ok()) {
    error = "cannot make an offscreen renderer";
    return false;
  }
  off.draw(stage);
  return off.savePng(pngPath, error);
}

}  // namespace kh
