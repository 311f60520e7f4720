#include "report/report_pages.h"

namespace kh {

namespace {
constexpr const char* kList = "kar";
// Ends the list drag at a release anywhere on the stage.
constexpr const char* kReleaseAnywhere = "stopkar";
constexpr const char* kMarks[] = {"a", "b", "c", "d"};  // the rows' marks for 4, 3, 2, 1
}  // namespace

void ReportPages::bindSetups(Timeline& t) {
  for (const ReportPage& page : reportPages()) {
    const int at = t.positionOf(page.label);
    if (at > 0) t.addSetup(at, [this, &page] { setupPage(page); });
  }
}

Control* ReportPages::list() const { return p_.stage.root().find(kList); }

void ReportPages::setupPage(const ReportPage& page) {
  // A drag left running on another screen ends here.
  stopListDrag();
  if (page.drags()) {
    Control* kar = p_.binder.control(kList);
    if (kar) {
      p_.binder.on(kar, PointerEventType::Press, page.press);
      p_.binder.on(kar, PointerEventType::Release, page.release);
      xpos_ = kar->x;
      ypos_ = kar->y;
    }
  }
  for (const ReportLesson& lesson : reportLessonsOf(page))
    setvalue(p_.binder.control(lesson.rowName()), averages_.average(lesson).value_or(0));
}

void ReportPages::setvalue(Control* row, int value) {
  if (!row || value < 1 || value > 4) return;
  if (Control* mark = row->child(kMarks[4 - value])) mark->frame = 2;
  else p_.log.trace("LOG ERROR: row " + row->name() + " has no mark " + kMarks[4 - value]);
}

void ReportPages::startListDrag(const ReportPage& page) {
  Control* kar = list();
  if (!kar || !xpos_ || !ypos_) return;
  p_.stage.releaseListeners.add(kReleaseAnywhere, [this](double, double) { stopListDrag(); });
  p_.stage.startDrag(*kar, Rect{*xpos_, *ypos_ - page.range, 0, page.range}, /*lockX=*/true, /*lockY=*/false);
}

bool ReportPages::dragging() const {
  const Control* dragged = p_.stage.dragged();
  return dragged && dragged->name() == kList;
}

void ReportPages::stopListDrag() {
  p_.stage.releaseListeners.remove(kReleaseAnywhere);
  // Only the list's drag: a seek knob's drag is not ours to end.
  if (dragging()) p_.stage.stopDrag();
}

void ReportPages::registerHandlers(HandlerRegistry& h) {
  for (const ReportPage& page : reportPages()) {
    if (!page.drags()) continue;
    h.add(page.press, [this, &page] { startListDrag(page); });
    h.add(page.release, [this] { stopListDrag(); });
  }
  h.declare("setvalue");
}

std::optional<std::string> ReportPages::field(const std::string& name) const {
  if (name == "xpos") return xpos_ ? fieldNumber(*xpos_) : std::string();
  if (name == "ypos") return ypos_ ? fieldNumber(*ypos_) : std::string();
  return std::nullopt;
}

void ReportPages::fieldNames(std::vector<std::string>& out) const {
  out.emplace_back("xpos");
  out.emplace_back("ypos");
}

}  // namespace kh
