#include "report/report_card.h"

namespace kh {

ReportCard::ReportCard(Platform& platform, ShellCalls& shell, ScoreStore& store, std::function<bool()> contentReady)
    : p_(platform),
      shell_(shell),
      store_(store),
      contentReady_(std::move(contentReady)),
      averages_(platform.log),
      pages_(platform, averages_),
      upload_(platform, averages_, store) {}

void ReportCard::calkarnameh() {
  store_.readScore();
  averages_.compute(store_);
  // Before the start-up packages are in place the main menu stays as it is.
  if (!contentReady_ || !contentReady_()) return;
  shell_.leaveMainMenu();
  shell_.goToScreen("karnameh");
}

void ReportCard::setupReportCard() {
  pages_.stopListDrag();
  p_.binder.click("back", "back_Clicked");
  for (const char* indicator : {"sendcomp", "errorsend"})
    if (Control* c = p_.binder.control(indicator)) c->visible = false;
  for (const ReportPage& page : reportPages()) p_.binder.click(page.button, page.buttonHandler());
  p_.binder.click("sendscore_bt", "sendscore_bt_Clicked");
}

void ReportCard::bindSetups(Timeline& t) {
  const int at = t.positionOf("karnameh");
  if (at > 0) t.addSetup(at, [this] { setupReportCard(); });
  pages_.bindSetups(t);
}

void ReportCard::registerHandlers(HandlerRegistry& h) {
  h.add("calkarnameh", [this] { calkarnameh(); });
  for (const ReportPage& page : reportPages()) {
    const std::string label = page.label;
    h.add(page.buttonHandler(), [this, label] { shell_.goToScreen(label); });
  }
  h.declare("mid");
  pages_.registerHandlers(h);
  upload_.registerHandlers(h);
}

std::optional<std::string> ReportCard::field(const std::string& name) const {
  if (auto v = averages_.field(name)) return v;
  return pages_.field(name);
}

void ReportCard::fieldNames(std::vector<std::string>& out) const {
  averages_.fieldNames(out);
  pages_.fieldNames(out);
}

}  // namespace kh
