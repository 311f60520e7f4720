// The app's window: an SDL2 window (full screen or windowed) with an accelerated renderer
// (software when none), drawing the stage letterboxed and feeding it input.
//
// A screen at rest costs almost nothing: each frame compares the digest of what would be
// drawn with the last drawn one and draws and presents only when they differ (or the
// window was exposed, resized or lost its textures). On a Linux machine without a
// graphics device (no /dev/dri, e.g. a virtual display) OpenGL would be Mesa's software
// rasteriser, which costs about 60 MB of resident code and draws no faster: there the
// window uses SDL's software renderer and puts its pixels straight on the X window.
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment still decide.
//
// The app's frame handler drives it, once per frame tick of the real-clock EventLoop
// (frontend/main.cpp):
//
//   options.log = &platform.log;  // art defects
//   auto window = kh::AppWindow::open(platform.stage, *platform.system, platform.document,
//                                     paths.assets(), options, error);
//   kh::AppShell app(platform);
//   window->setEdgeSwipeBack([&app] { return app.edgeSwipeIsBack(); });
//   platform.loop.setFrameHandler([&] {
//     if (!window->pollInput() || gStopRequested) platform.system->exitApp();  // window closed
//     if (platform.system->exited()) return;
//     app.frameTick();
//     window->drawFrame();
//   });
//   app.start();
//   platform.loop.run();
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <SDL.h>

#include "frontend/input.h"
#include "frontend/renderer.h"

namespace kh {

class DebugLog;
class System;

class AppWindow {
 public:
  struct Options {
    bool fullscreen = false;  // desktop full screen; else a window of width x height
    int width = 1024;
    int height = 768;
    std::string title = "kahkeshan";
    DebugLog* log = nullptr;  // where art defects go (they are counted without one too)
  };

  // Starts SDL's video: the display connection and its input method, the slow part of
  // opening a window (most of it on X11), which needs nothing of the app, so the app's
  // start-up runs it while its screen document is read on another thread. The next open()
  // takes it over; without it open() starts the video itself. False and error on failure.
  static bool startVideo(std::string& error);
  // Initialises SDL video (unless startVideo did) and opens the window; nullptr and error
  // on failure.
  static std::unique_ptr<AppWindow> open(Stage& stage, System& system, const ScreenDocument& doc,
                                         const std::filesystem::path& assetsDir, const Options& options,
                                         std::string& error);
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Takes every waiting SDL event and feeds the stage (pointer, touch, swipe, back key);
  // returns false once the window has been asked to close.
  bool pollInput();
  // When a finger's swipe in from a side edge is the OS back key (InputRouter).
  void setEdgeSwipeBack(std::function<bool()> when) { input_.setEdgeSwipeBack(std::move(when)); }
  // Draws the stage and shows it when the picture changed since the last frame shown;
  // returns whether it drew.
  bool drawFrame();
  // The stage as the window shows it, at the layout size, as a PNG file; when the picture
  // has not changed since the last one saved to this path, the file is left as it is.
  bool screenshot(const std::string& pngPath, std::string& error);

  SDL_Window* sdlWindow() const { return window_; }
  Renderer& renderer() { return *renderer_; }
  // Frames drawn and shown since the window opened.
  std::uint64_t framesDrawn() const { return framesDrawn_; }
  bool softwareRenderer() const { return software_; }

 private:
  AppWindow(Stage& stage, System& system, const ScreenDocument& doc, std::filesystem::path assetsDir);
  Stage& stage_;
  const ScreenDocument& doc_;
  std::filesystem::path assets_;
  InputRouter input_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool closed_ = false;
  bool software_ = false;
  bool mustDraw_ = true;  // exposed, resized, or textures lost: draw whatever the digest says
  std::uint64_t shownSignature_ = 0;
  std::uint64_t framesDrawn_ = 0;
  std::string shotPath_;
  std::uint64_t shotSignature_ = 0;
};

}  // namespace kh
