#include "report/report_card.h"

namespace kh {

void ReportCard::calkarnameh() { p_.log.trace("calkarnameh: the report card is not built yet"); }

void ReportCard::registerHandlers(HandlerRegistry& h) {
  h.add("calkarnameh", [this] { calkarnameh(); });
}

}  // namespace kh
