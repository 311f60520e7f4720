// The content subsystem as the controller holds it: the row switches, the message box,
// the install queue, the lesson downloads, the start-up packages and the book screens,
// each owning its state and registering its named handlers. The controller passes in the
// content root and the lesson-id fields it fills at start-up.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "content/book_screens.h"
#include "content/content_root.h"
#include "content/install_queue.h"
#include "content/lesson_downloads.h"
#include "content/lesson_id_fields.h"
#include "content/lesson_rows.h"
#include "content/message_box.h"
#include "content/startup_packages.h"
#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "platform/platform.h"

namespace kh {

class ContentSubsystem : public FieldSource {
 public:
  ContentSubsystem(Platform& platform, ShellCalls& shell, const ContentRoot& root, const LessonIdFields& ids);

  void registerHandlers(HandlerRegistry& handlers);
  // The set-ups of the eight book screens.
  void bindSetups(Timeline& timeline);

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

  LessonRows& rows() { return rows_; }
  MessageBox& messages() { return messages_; }
  InstallQueue& installs() { return installs_; }
  LessonDownloads& downloads() { return downloads_; }
  StartupPackages& startup() { return startup_; }
  BookScreens& books() { return books_; }

 private:
  LessonRows rows_;
  MessageBox messages_;
  InstallQueue installs_;
  LessonDownloads downloads_;
  StartupPackages startup_;
  BookScreens books_;
};

}  // namespace kh
