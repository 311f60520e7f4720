#include "report/report_pages_adapter.h"

namespace kh {

namespace {
constexpr const char* kList = "kar";
// Ends the list drag at a release anywhere on the stage.
constexpr const char* kReleaseAnywhere = "stopkar";
constexpr const char* kMarks[] = {"a", "b", "c", "d"};  // the rows' marks for 4, 3, 2, 1
}  // namespace

void ReportPagesAdapter::bindSetups(Timeline& t) {
  for (const ReportPage& page : reportPages()) {
    const int at = t.positionOf(page.label);
    if (at > 0) t.addSetup(at, [this, &page] { setUpPage(page); });
  }
}

Control* ReportPagesAdapter::list() const { return stage_.root().find(kList); }

void ReportPagesAdapter::setUpPage(const ReportPage& page) {
  // A drag left running on another screen ends here.
  stopListDrag();
  if (page.drags()) {
    Control* kar = binder_.control(kList);
    if (kar) {
      binder_.on(kar, PointerEventType::Press, page.press);
      binder_.on(kar, PointerEventType::Release, page.release);
      pages_.setListEntry(kar->x, kar->y);
    }
  }
  for (const ReportLesson& lesson : reportLessonsOf(page))
    showMark(binder_.control(lesson.rowName()), pages_.shownAverage(lesson));
}

void ReportPagesAdapter::showMark(Control* row, int average) {
  const std::optional<int> mark = ReportPages::markOf(average);
  if (!row || !mark) return;
  if (Control* m = row->child(kMarks[*mark])) m->frame = 2;
  else log_.trace("LOG ERROR: row " + row->name() + " has no mark " + kMarks[*mark]);
}

void ReportPagesAdapter::startListDrag(const ReportPage& page) {
  Control* kar = list();
  const std::optional<double>&x = pages_.listEntryX(), &y = pages_.listEntryY();
  if (!kar || !x || !y) return;
  stage_.releaseListeners.add(kReleaseAnywhere, [this](double, double) { stopListDrag(); });
  stage_.startDrag(*kar, Rect{*x, *y - page.range, 0, page.range}, /*lockX=*/true, /*lockY=*/false);
}

bool ReportPagesAdapter::dragging() const {
  const Control* dragged = stage_.dragged();
  return dragged && dragged->name() == kList;
}

void ReportPagesAdapter::stopListDrag() {
  stage_.releaseListeners.remove(kReleaseAnywhere);
  // Only the list's drag: a seek knob's drag is not ours to end.
  if (dragging()) stage_.stopDrag();
}

void ReportPagesAdapter::registerHandlers(HandlerRegistry& h) {
  for (const ReportPage& page : reportPages()) {
    if (!page.drags()) continue;
    // contract names: the page's press and release (Movekar<p>, stopkar<p> in the report table)
    h.add(page.press, [this, &page] { startListDrag(page); });
    h.add(page.release, [this] { stopListDrag(); });
  }
  h.declare("setvalue");  // contract name: setvalue (showMark)
}

}  // namespace kh
