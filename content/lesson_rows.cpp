/*
 * Shows and hides the controls of a lesson's row by looking them up by name in the stage on each
 * call, so no control pointer is kept between calls. Both switches check that the book owns the
 * id, change their control if it is found, and then recompute the ready picture from the two
 * controls' current visibility.
 */
#include "content/lesson_rows.h"

namespace kh {

Control* LessonRows::control(const std::string& name) const { return stage_.root().find(name); }

bool LessonRows::dlSwitch(const Book& book, int id, bool visible) {
  if (!bookOwnsLesson(book, id)) return false;
  if (Control* dl = control("dl_" + std::to_string(id))) dl->visible = visible;
  showLook(id);
  return true;
}

bool LessonRows::progSwitch(const Book& book, int id, bool visible,
                            const std::shared_ptr<const TransferProgress>& download) {
  if (!bookOwnsLesson(book, id)) return false;
  if (Control* prog = control("prog_" + std::to_string(id))) {
    prog->visible = visible;
    // Assigned on every switch, so a call without a download also releases the progress the bar
    // held before.
    if (Control* bar = prog->child("prog")) bar->progressSource = download;
  }
  showLook(id);
  return true;
}

void LessonRows::showLook(int id) {
  const std::string n = std::to_string(id);
  Control* ready = control("ready_" + n);
  if (!ready) return;
  Control* dl = control("dl_" + n);
  Control* prog = control("prog_" + n);
  // With either control absent the picture is hidden, as the row's state cannot be read from the
  // display.
  ready->visible = dl && prog && !dl->visible && !prog->visible;
}

void LessonRows::dlSwitchAll(int id, bool visible) {
  for (const Book* b : switchOrder()) dlSwitch(*b, id, visible);
}

void LessonRows::progSwitchAll(int id, bool visible, const std::shared_ptr<const TransferProgress>& download) {
  for (const Book* b : switchOrder()) progSwitch(*b, id, visible, download);
}

std::shared_ptr<const TransferProgress> progressOf(const std::shared_ptr<Transfer>& transfer) {
  if (!transfer) return nullptr;
  // The aliasing constructor shares ownership of the transfer but points at its progress member,
  // so a bar holding this pointer keeps the whole transfer alive.
  return std::shared_ptr<const TransferProgress>(transfer, &transfer->progress());
}

}  // namespace kh
