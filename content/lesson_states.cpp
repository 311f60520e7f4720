/*
 * Turns probes, downloads and presence checks into row states. The moves reach set directly or
 * through the two book switches, and set is the one place that stores a row and tells the
 * listeners. Listeners run even when the state stays the same, so a repeated switch draws the row
 * again.
 */
#include "content/lesson_states.h"

namespace kh {

const LessonRow& LessonStates::row(int lessonId) const {
  // An id without a row gets this shared default, so asking for a state adds nothing to the map.
  static const LessonRow missing;
  auto it = rows_.find(lessonId);
  return it == rows_.end() ? missing : it->second;
}

void LessonStates::set(const Lesson& l, RowState state, std::shared_ptr<const TransferProgress> progress) {
  LessonRow& r = rows_[l.id];
  r.state = state;
  r.progress = std::move(progress);
  for (const Listener& listener : listeners_) listener(l, r);
}

// The rows become Present first because judge(l, true) alone would leave a row of an earlier visit
// Downloading.
void LessonStates::beginVisit(const Book& b) {
  for (const Lesson* l : lessonsOfBook(b)) set(*l, RowState::present);
}

void LessonStates::judge(const Lesson& l, bool present) { dlSwitch(*l.book, l.id, !present); }

void LessonStates::probing(const Lesson& l) {
  // The probe changes nothing on the screen: only a row that looks Missing probes visibly.
  if (row(l.id).state == RowState::missing) set(l, RowState::probing);
}

void LessonStates::probeEnded(const Lesson& l) {
  if (row(l.id).state == RowState::probing) set(l, RowState::missing);
}

// Listeners hear two changes: a Missing or Probing row first turns Present, then Downloading with
// the new progress.
void LessonStates::downloading(const Lesson& l, std::shared_ptr<const TransferProgress> progress) {
  dlSwitch(*l.book, l.id, false);
  progSwitch(*l.book, l.id, true, progress);
}

void LessonStates::downloadEnded(const Lesson& l) { progSwitch(*l.book, l.id, false); }

void LessonStates::downloadFailed(const Lesson& l) {
  // With the button shown first, the second switch finds a Missing row and keeps it, so the row is
  // not drawn as Present in between.
  dlSwitch(*l.book, l.id, true);
  progSwitch(*l.book, l.id, false);
}

bool LessonStates::dlSwitch(const Book& book, int id, bool visible) {
  if (!bookOwnsLesson(book, id)) return false;
  const Lesson& l = *findLesson(id);
  const LessonRow& r = row(id);
  if (visible) set(l, RowState::missing);
  else if (r.state == RowState::downloading) set(l, RowState::downloading, r.progress);
  else set(l, RowState::present);
  return true;
}

bool LessonStates::progSwitch(const Book& book, int id, bool visible,
                              const std::shared_ptr<const TransferProgress>& download) {
  if (!bookOwnsLesson(book, id)) return false;
  const Lesson& l = *findLesson(id);
  const LessonRow& r = row(id);
  if (visible) set(l, RowState::downloading, download);
  else if (r.state == RowState::downloading) set(l, RowState::present);
  else set(l, r.state);
  return true;
}

void LessonStates::dlSwitchAll(int id, bool visible) {
  for (const Book* b : switchOrder()) dlSwitch(*b, id, visible);
}

void LessonStates::progSwitchAll(int id, bool visible, const std::shared_ptr<const TransferProgress>& download) {
  for (const Book* b : switchOrder()) progSwitch(*b, id, visible, download);
}

}  // namespace kh
