// The row switches of the book screens, sixteen in all: `<code>_dl_switch(id, visible)`
// sets the visibility of the download button `dl_<id>`, `<code>_prog_switch(id, visible,
// download)` that of the progress control `prog_<id>` and binds its bar `prog` to the
// download (no download: unbound). Each acts only on the ids of its own book; an id of
// another book, or one that names no lesson, changes nothing. Rows of a screen that is
// not shown find no controls and are skipped.
// After each switch the lesson's tile shows whether it opens: its ready-to-open picture
// `ready_<id>` is shown exactly while the row is Present (download button and progress
// control both hidden), so a Missing, Probing or Downloading row never looks ready.
#pragma once
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "platform/display/display.h"
#include "platform/net/network.h"

namespace kh {

class LessonRows {
 public:
  explicit LessonRows(Stage& stage) : stage_(stage) {}

  // True when the id is one of the book's (whether or not its row is on the display).
  bool dlSwitch(const Book& book, int id, bool visible);
  bool progSwitch(const Book& book, int id, bool visible,
                  const std::shared_ptr<const TransferProgress>& download = nullptr);
  // The id offered to the switches of all eight books in their order (mo, o, qu, ri, di,
  // fa, sh, gh); only the owner acts.
  void dlSwitchAll(int id, bool visible);
  void progSwitchAll(int id, bool visible, const std::shared_ptr<const TransferProgress>& download = nullptr);

  // A row control on the display, or nullptr.
  Control* control(const std::string& name) const;

 private:
  // The tile's ready-to-open look from the row's two controls.
  void showLook(int id);

  Stage& stage_;
};

// The progress a bar follows, kept alive by the transfer it belongs to.
std::shared_ptr<const TransferProgress> progressOf(const std::shared_ptr<Transfer>& transfer);

}  // namespace kh
