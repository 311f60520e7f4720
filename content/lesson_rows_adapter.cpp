/*
 * Mirrors lesson states onto the display and wires the book screens' buttons. The constructor
 * subscribes to the state changes, and each one redraws the controls of that lesson's row that are
 * found on the stage. Separately, bindSetups hooks a set-up onto each book screen's timeline
 * position, which binds the clicks by handler name.
 */
#include "content/lesson_rows_adapter.h"

namespace kh {

LessonRowsAdapter::LessonRowsAdapter(Stage& stage, Binder& binder, LessonStates& states)
    : stage_(stage), binder_(binder) {
  // The listener captures this, so the adapter must stay alive as long as the states can report a
  // change.
  states.addListener([this](const Lesson& l, const LessonRow& r) { draw(l, r); });
}

void LessonRowsAdapter::draw(const Lesson& l, const LessonRow& r) {
  Control* dl = stage_.root().find(l.downloadButtonName());
  Control* prog = stage_.root().find(l.progressControlName());
  if (dl) dl->visible = r.downloadShown();
  if (prog) {
    prog->visible = r.progressShown();
    if (Control* bar = prog->child("prog")) bar->progressSource = r.progress;
  }
  // Needs both row controls as well as the present state, so the picture stays hidden when the row
  // is only partly on the stage.
  if (Control* ready = stage_.root().find("ready_" + std::to_string(l.id)))
    ready->visible = dl && prog && r.state == RowState::present;
}

bool LessonRowsAdapter::rowShown(const Lesson& l) const {
  return stage_.root().find(l.downloadButtonName()) && stage_.root().find(l.progressControlName());
}

void LessonRowsAdapter::bindSetups(Timeline& t) {
  for (const Book& b : books()) {
    const int at = t.positionOf(b.screenLabel());
    if (at == 0) continue;  // the book screens' own set-up traces it
    const Book* book = &b;
    t.addSetup(at, [this, book] { bindBookScreen(*book); });
  }
}

void LessonRowsAdapter::bindBookScreen(const Book& b) {
  const auto rows = lessonsOfBook(b);
  binder_.click("back", "back_Clicked");
  for (const Lesson* l : rows) binder_.click(l->downloadButtonName(), l->downloadHandlerName());
  // Poem lessons get a download binding above but no tile tap here.
  for (const Lesson* l : rows)
    if (l->kind != LessonKind::Poem) binder_.click(l->tileName(), l->tapHandlerName());
}

}  // namespace kh
