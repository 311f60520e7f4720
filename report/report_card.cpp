#include "report/report_card.h"

namespace kh {

ReportCard::ReportCard(const Services& s, ShellCalls& shell, ScoreStore& store, std::function<bool()> contentReady)
    : shell_(shell),
      store_(store),
      contentReady_(std::move(contentReady)),
      averages_(s.log),
      pages_(averages_),
      upload_(s.net, s.log, s.settings, averages_, store),
      pagesAdapter_(s.stage, s.binder, s.log, pages_),
      uploadAdapter_(s.stage, s.binder, upload_),
      cardAdapter_(s.binder, pagesAdapter_, uploadAdapter_) {}

void ReportCard::open() {
  store_.readScore();
  averages_.compute(store_);
  // Before the start-up packages are in place the main menu stays as it is.
  if (!contentReady_ || !contentReady_()) return;
  shell_.leaveMainMenu();
  shell_.goToScreen("karnameh");
}

void ReportCard::bindSetups(Timeline& t) { cardAdapter_.bindSetups(t); }

void ReportCard::registerHandlers(HandlerRegistry& h) {
  h.add("calkarnameh", [this] { open(); });  // contract name: calkarnameh
  for (const ReportPage& page : reportPages()) {
    // contract name: k_<book>_bt_Clicked, each book button's handler
    const std::string label = page.label;
    h.add(page.buttonHandler(), [this, label] { shell_.goToScreen(label); });
  }
  h.declare("mid");  // contract name: mid (LessonAverages::averageOf)
  pagesAdapter_.registerHandlers(h);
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
