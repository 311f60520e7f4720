// Everything the app stands on, made once per run and composed of the platform's services:
// files and settings, the debug log, time and events, the screens, the network, pictures,
// sound and system calls, and the registry of named behaviour. The composition root hands
// each subsystem the services it uses; nothing beneath it takes the whole bundle.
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

// Which clock drives the run: the machine's, or a virtual one that moves only when a test
// or a script advances it (headless runs).
enum class ClockKind { Real, Virtual };
// What the headless system answers when the app asks for storage access.
enum class StorageAccess { Granted, Denied };

// How a run's platform is made.
struct PlatformOptions {
  // Makers of the system and sound backends, called once the loop and log exist; when
  // absent the headless backends are used (they record what they are asked to do).
  using SystemMaker = std::function<std::unique_ptr<System>(EventLoop& loop, DebugLog& log)>;
  using SoundMaker =
      std::function<std::unique_ptr<Sound>(const ScreenDocument& document, const AppPaths& paths, DebugLog& log)>;

  explicit PlatformOptions(ClockKind clockKind, StorageAccess access = StorageAccess::Granted)
      : clock(clockKind), storageAccess(access) {}

  ClockKind clock;
  StorageAccess storageAccess;
  SystemMaker makeSystem;
  SoundMaker makeSound;
};

class Platform {
 public:
  // The document must have been loaded.
  Platform(Settings settings, AppPaths paths, ScreenDocument document, PlatformOptions options);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Loads the screen document from the application directory's assets folder.
  static std::optional<ScreenDocument> loadDocument(const AppPaths& paths, std::string& error);

  // ---- files and settings
  Settings settings;
  AppPaths paths;
  // ---- the debug log
  DebugLog log;
  // ---- time and events
  std::unique_ptr<Clock> clock;
  EventLoop loop;
  Worker worker;  // slow disk work off the loop's thread (downloads, unpacking)
  // ---- the screens: the document, the display tree, the timeline of positions and the
  // placer that puts each position's controls on the display
  ScreenDocument document;
  Stage stage;
  Timeline timeline;
  ScreenPlacer placer;
  // ---- the network
  Network net;
  // ---- media and the operating system
  PictureLoader pictures;
  std::unique_ptr<System> system;
  std::unique_ptr<Sound> sound;
  // ---- named behaviour
  HandlerRegistry handlers;
  // Binds controls of the display to handlers of the registry; a missing name is a defect.
  Binder binder{stage, handlers, log};
};

}  // namespace kh
