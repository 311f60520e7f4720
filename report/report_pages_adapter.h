// The book pages' screen side: the only code of the pages that touches controls. On every
// entry to a page each lesson row shows its average as a mark in one of four columns, and
// the list `kar` can be dragged up to reveal its lower rows (not on riazi's page, whose
// list fits). The drag ends at any release, also one away from the list: at the drag's
// limit the finger leaves the list, and a release missed there would leave the list
// following the pointer.
#pragma once
#include "catalogue/report_table.h"
#include "platform/base/debug_log.h"
#include "platform/base/handler_registry.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/timeline.h"
#include "report/report_pages.h"

namespace kh {

class ReportPagesAdapter {
 public:
  ReportPagesAdapter(Stage& stage, Binder& binder, DebugLog& log, ReportPages& pages)
      : stage_(stage), binder_(binder), log_(log), pages_(pages) {}

  void bindSetups(Timeline& timeline);
  // Every entry to a page: the list's drag handlers and its entry position (xpos, ypos),
  // then the marks of its rows.
  void setUpPage(const ReportPage& page);
  // contract name: setvalue
  // Sets mark a (4), b (3), c (2) or d (1) of one row to its on state; any other value
  // leaves the row without a mark.
  void showMark(Control* row, int average);

  // The list drag of one page: x stays at xpos, y goes from ypos up to ypos - range.
  void startListDrag(const ReportPage& page);
  void stopListDrag();
  bool dragging() const;

  // The drag's press and release handlers of each page that drags.
  void registerHandlers(HandlerRegistry& handlers);

 private:
  Control* list() const;

  Stage& stage_;
  Binder& binder_;
  DebugLog& log_;
  ReportPages& pages_;
};

}  // namespace kh
