// The content subsystem as the controller holds it: the lesson rows' states, the message,
// the start-up panel, the install queue and the package fetch they share, the lesson
// downloads, the start-up packages and the book screens, each owning its state and
// registering its named handlers, and the adapters that draw the models onto the display.
// The controller passes in the content root it sets at start-up.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "content/book_screens.h"
#include "content/content_root.h"
#include "content/install_queue.h"
#include "content/lesson_downloads.h"
#include "content/lesson_rows_adapter.h"
#include "content/lesson_states.h"
#include "content/message_box.h"
#include "content/message_box_adapter.h"
#include "content/package_fetch.h"
#include "content/startup_packages.h"
#include "content/startup_panel.h"
#include "content/startup_panel_adapter.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/base/shell_calls.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/timeline.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/worker.h"
#include "platform/net/network.h"

namespace kh {

class ContentSubsystem : public FieldSource {
 public:
  ContentSubsystem(EventLoop& loop, Worker& worker, Network& net, DebugLog& log, const Settings& settings, Stage& stage,
                   Binder& binder, ShellCalls& shell, const ContentRoot& root);

  void registerHandlers(HandlerRegistry& handlers);
  // The set-ups of the eight book screens.
  void bindSetups(Timeline& timeline);

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

  LessonStates& rows() { return rows_; }
  const LessonStates& rows() const { return rows_; }
  MessageBox& messages() { return messages_; }
  StartupPanel& panel() { return panel_; }
  InstallQueue& installs() { return installs_; }
  PackageFetch& fetch() { return fetch_; }
  LessonDownloads& downloads() { return downloads_; }
  StartupPackages& startup() { return startup_; }
  BookScreens& books() { return books_; }

 private:
  // The models first: the adapters draw them, and everything after changes them.
  LessonStates rows_;
  MessageBox messages_;
  StartupPanel panel_;
  LessonRowsAdapter rowsAdapter_;
  MessageBoxAdapter messagesAdapter_;
  StartupPanelAdapter panelAdapter_;
  InstallQueue installs_;
  PackageFetch fetch_;
  LessonDownloads downloads_;
  StartupPackages startup_;
  BookScreens books_;
};

}  // namespace kh
