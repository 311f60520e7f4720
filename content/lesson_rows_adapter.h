// The book screens on the display: the only content code that touches their controls. It
// draws each lesson row's state (content/lesson_states.h) onto the row's controls on every
// change, so at each screen's set-up too: the download button `dl_<id>` while the row is
// Missing or Probing, the progress control `prog_<id>` with its bar `prog` bound to the
// transfer's progress while Downloading, and the tile's ready-to-open picture `ready_<id>`
// exactly while Present. Rows of a screen that is not shown find no controls and are
// skipped. At each book screen's set-up it binds the back button, the download buttons to
// their download handlers and the lesson tiles to their tap handlers.
#pragma once
#include "catalogue/catalogue.h"
#include "content/lesson_states.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/timeline.h"

namespace kh {

class LessonRowsAdapter {
 public:
  // Draws every change of states from now on.
  LessonRowsAdapter(Stage& stage, Binder& binder, LessonStates& states);

  // Binds the controls at each book screen's set-up (after the rows were judged).
  void bindSetups(Timeline& timeline);
  void bindBookScreen(const Book& book);
  // Both controls of the lesson's row are on the display.
  bool rowShown(const Lesson& lesson) const;
  // Draws one row onto the display.
  void draw(const Lesson& lesson, const LessonRow& row);

 private:
  Stage& stage_;
  Binder& binder_;
};

}  // namespace kh
