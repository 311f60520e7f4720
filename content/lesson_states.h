// The state of every lesson row of the book screens as a typed value: Missing, Probing (a
// probe runs; it looks Missing), Downloading (with the progress its bar follows) or Present.
// A row's state belongs to the current visit of its book screen: each entry judges every
// row of the book again from its presence path (beginVisit, then judge), so a download
// started on an earlier visit is not shown as running, and its row keeps its download
// button until the screen is entered again. Each move raises a change for the adapter that
// draws the rows (content/lesson_rows_adapter.h).
//
// The sixteen row switches of the books (`<code>_dl_switch(id, visible)`,
// `<code>_prog_switch(id, visible, download)`) act on these states, each only on the ids of
// its own book: the download button shown is Missing, hidden is Present unless the row is
// Downloading; the progress shown is Downloading with that download, hidden ends a
// Downloading row as Present.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/base/transfer_progress.h"

namespace kh {

enum class RowState { missing, probing, downloading, present };

struct LessonRow {
  RowState state = RowState::missing;
  std::shared_ptr<const TransferProgress> progress;  // while downloading: what the bar follows
  // The download button is shown (Missing and Probing look alike).
  bool downloadShown() const { return state == RowState::missing || state == RowState::probing; }
  bool progressShown() const { return state == RowState::downloading; }
};

class LessonStates {
 public:
  using Listener = std::function<void(const Lesson& lesson, const LessonRow& row)>;

  // Called after every move of a row.
  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // The state of a lesson's row (Missing before its screen was first entered).
  const LessonRow& row(int lessonId) const;
  // True when the lesson opens: its row is Present (no download of it runs).
  bool opens(int lessonId) const { return row(lessonId).state == RowState::present; }

  // A new visit of the book screen: every row starts over (hidden, no download followed).
  void beginVisit(const Book& book);
  // The presence path decided the row.
  void judge(const Lesson& lesson, bool present);
  // A download of the lesson probes the server (nothing on the screen changes).
  void probing(const Lesson& lesson);
  // The probe found no server: a probing row is Missing again.
  void probeEnded(const Lesson& lesson);
  // The package streams; its bar follows progress.
  void downloading(const Lesson& lesson, std::shared_ptr<const TransferProgress> progress);
  // The download and its install are done (the row is Present unless it shows its button).
  void downloadEnded(const Lesson& lesson);
  // The download or its install failed: Missing again.
  void downloadFailed(const Lesson& lesson);

  // contract name: <code>_dl_switch. True when the id is one of the book's.
  bool dlSwitch(const Book& book, int id, bool visible);
  // contract name: <code>_prog_switch. No download: the bar is unbound.
  bool progSwitch(const Book& book, int id, bool visible,
                  const std::shared_ptr<const TransferProgress>& download = nullptr);
  // The id offered to the switches of all eight books in their order (mo, o, qu, ri, di,
  // fa, sh, gh); only the owner acts.
  void dlSwitchAll(int id, bool visible);
  void progSwitchAll(int id, bool visible, const std::shared_ptr<const TransferProgress>& download = nullptr);

 private:
  void set(const Lesson& lesson, RowState state, std::shared_ptr<const TransferProgress> progress = nullptr);

  std::map<int, LessonRow> rows_;
  std::vector<Listener> listeners_;
};

}  // namespace kh
