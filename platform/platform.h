// Everything the app stands on, made once per run: settings and paths, the debug log, the
// clock and event loop, the screen document with the stage and timeline it drives, the
// network, the picture loader, sound and system calls.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/debug_log.h"
#include "platform/base/files.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/display/timeline.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/worker.h"
#include "platform/media/picture_loader.h"
#include "platform/media/sound.h"
#include "platform/media/system.h"
#include "platform/net/network.h"

namespace kh {

class Platform {
 public:
  // Makers of the system and sound backends, called once the loop and log exist; when
  // absent the headless backends are used (they record what they are asked to do).
  using SystemMaker = std::function<std::unique_ptr<System>(Platform&)>;
  using SoundMaker = std::function<std::unique_ptr<Sound>(Platform&)>;

  // The document must have been loaded.
  Platform(Settings settings, AppPaths paths, ScreenDocument document, bool virtualClock, bool grantStorage,
           SystemMaker makeSystem = nullptr, SoundMaker makeSound = nullptr);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Loads the screen document from the application directory's assets folder.
  static std::optional<ScreenDocument> loadDocument(const AppPaths& paths, std::string& error);

  Settings settings;
  AppPaths paths;
  DebugLog log;
  std::unique_ptr<Clock> clock;
  EventLoop loop;
  Worker worker;  // slow disk work off the loop's thread (downloads, unpacking)
  ScreenDocument document;
  Stage stage;
  Timeline timeline;
  ScreenPlacer placer;
  Network net;
  PictureLoader pictures;
  std::unique_ptr<System> system;
  std::unique_ptr<Sound> sound;
  HandlerRegistry handlers;
  // Binds controls of the display to handlers of the registry; a missing name is a defect.
  Binder binder{stage, handlers, log};
};

}  // namespace kh
