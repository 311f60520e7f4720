// The content models on the platform services alone: no screen document, no display. The
// lesson rows, the message, the start-up panel, the install queue, the package fetch, the
// lesson downloads and the start-up packages on a virtual-clock loop with a real worker and
// network, over an app storage of the test's own.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "content/content_root.h"
#include "content/install_queue.h"
#include "content/lesson_downloads.h"
#include "content/lesson_states.h"
#include "content/message_box.h"
#include "content/package_fetch.h"
#include "content/startup_packages.h"
#include "content/startup_panel.h"
#include "platform/base/clock.h"
#include "platform/base/debug_log.h"
#include "platform/base/settings.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/worker.h"
#include "platform/net/network.h"

namespace kh::test {

struct ContentModel {
  // server: the content server's base URL.
  ContentModel(const std::filesystem::path& storage, const std::string& server);
  ~ContentModel();
  // Runs the loop until nothing is in flight (bounded in real time); false if it never was.
  bool settle();

  static Settings settingsFor(const std::string& server);

  VirtualClock clock;
  EventLoop loop{clock, 30};
  DebugLog log;
  Worker worker{loop, [this](const std::string& line) { log.trace(line); }};
  Settings settings;
  Network net;
  ContentRoot root;
  LessonStates rows;
  MessageBox messages{loop};
  StartupPanel panel;
  InstallQueue installs{worker};
  PackageFetch fetch{net, log, installs};
  LessonDownloads downloads{net, log, settings, root, rows, messages, fetch};
  StartupPackages startup{net, log, settings, root, fetch, panel};
};

}  // namespace kh::test
