// The eight book screens "PLANET1" .. "PLANET8": on every entry the back button is wired,
// the book's id list `<code>_id` is set, `<code>_load` shows the download button of every
// lesson whose presence path is missing, the download buttons are wired to their download
// handlers and the lesson tiles to their tap handlers. A tile opens its lesson screen
// through the controller's guarded jump (checkStatus) only while the row is Present.
// The olum poem tiles are bound by the lesson screens' items, not here.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "content/content_root.h"
#include "content/lesson_rows.h"
#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "platform/platform.h"

namespace kh {

class BookScreens : public FieldSource {
 public:
  BookScreens(Platform& platform, ShellCalls& shell, const ContentRoot& root, LessonRows& rows)
      : p_(platform), shell_(shell), root_(root), rows_(rows) {}

  // Binds the set-up of each book screen's position.
  void bindSetups(Timeline& timeline);
  void setupBookScreen(const Book& book);

  // <code>_load: every row of the book refreshed from the content tree.
  void load(const Book& book);
  // <code>_file_switch(id): the id's presence path, then <code>_checkFile; an id of
  // another book does nothing.
  void fileSwitch(const Book& book, int id);
  // <code>_checkFile(path, id): path (in app storage) exists -> download button hidden and
  // "fi: YES <name>"; otherwise shown and "fi: NO".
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
  Platform& p_;
  ShellCalls& shell_;
  const ContentRoot& root_;
  LessonRows& rows_;
  std::map<std::string, std::vector<int>> idLists_;
};

}  // namespace kh
