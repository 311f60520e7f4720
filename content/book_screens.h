// The eight book screens "PLANET1" .. "PLANET8": on every entry each lesson row of the book
// starts a new visit (content/lesson_states.h) and the message is hidden, the book's id
// list `<code>_id` is set and `<code>_load` judges every row from its presence path
// (Missing where it is missing). A tile opens its lesson screen through the controller's
// guarded jump (checkStatus) only while its row is on the display and Present. The
// controls are wired by the adapter (content/lesson_rows_adapter.h); the olum poem tiles
// are bound by the lesson screens' items, not here.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "content/content_root.h"
#include "content/lesson_states.h"
#include "content/message_box.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/base/shell_calls.h"
#include "platform/display/timeline.h"

namespace kh {

class BookScreens : public FieldSource {
 public:
  // Whether a lesson's row is on the display (the adapter knows).
  using RowShown = std::function<bool(const Lesson& lesson)>;

  BookScreens(DebugLog& log, const Settings& settings, ShellCalls& shell, const ContentRoot& root, LessonStates& rows,
              MessageBox& messages, RowShown rowShown)
      : log_(log),
        settings_(settings),
        shell_(shell),
        root_(root),
        rows_(rows),
        messages_(messages),
        rowShown_(std::move(rowShown)) {}

  // Binds the set-up of each book screen's position.
  void bindSetups(Timeline& timeline);
  void setupBookScreen(const Book& book);

  // contract name: <code>_load. Every row of the book refreshed from the content tree.
  void load(const Book& book);
  // contract name: <code>_file_switch. The id's presence path, then <code>_checkFile; an id of
  // another book does nothing.
  void fileSwitch(const Book& book, int id);
  // contract name: <code>_checkFile. Path (in app storage) exists -> the row Present and
  // "fi: YES <name>"; otherwise Missing and "fi: NO".
  void checkFile(const Book& book, const std::string& path, int id);
  // A lesson tile's tap.
  void tileTapped(const Lesson& lesson);

  // <code>_load and the tile taps, and the names that take arguments (declared:
  // <code>_file_switch, <code>_checkFile, <code>_dl_switch, <code>_prog_switch).
  void registerHandlers(HandlerRegistry& handlers);
  // <code>_id: the ids set on the last entry, "411,412,..."; "" before the first.
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  DebugLog& log_;
  const Settings& settings_;
  ShellCalls& shell_;
  const ContentRoot& root_;
  LessonStates& rows_;
  MessageBox& messages_;
  RowShown rowShown_;
  std::map<std::string, std::vector<int>> idLists_;
};

}  // namespace kh
