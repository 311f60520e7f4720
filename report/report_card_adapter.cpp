/*
 * Hooks the card's set-up to its timeline position, if positionOf gives a positive one, then has
 * the pages add theirs; entering the card then rebinds its controls.
 */
#include "report/report_card_adapter.h"

#include "catalogue/report_table.h"

namespace kh {

void ReportCardAdapter::bindSetups(Timeline& t) {
  const int at = t.positionOf("karnameh");
  if (at > 0) t.addSetup(at, [this] { setUpCard(); });
  pages_.bindSetups(t);
}

void ReportCardAdapter::setUpCard() {
  pages_.stopListDrag();
  binder_.click("back", "back_Clicked");
  upload_.setUpCard();
  for (const ReportPage& page : reportPages()) binder_.click(page.button, page.buttonHandler());
  binder_.click("sendscore_bt", "sendscore_bt_Clicked");
}

}  // namespace kh
