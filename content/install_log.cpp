/*
 * Turns the outcome of one install into trace lines, in the order the events were reported, with
 * the note last if there is one.
 */
#include "content/install_log.h"

namespace kh {

void logInstall(DebugLog& log, const InstallOutcome& outcome) {
  for (const InstallEvent& e : outcome.events) {
    switch (e.kind) {
      case InstallEvent::Kind::directory:
        log.trace("DIR  ---> " + e.name);
        break;
      case InstallEvent::Kind::file:
        log.trace("FILE ---> " + e.name + " (" + std::to_string(e.ratePercent) + "%)");
        break;
      case InstallEvent::Kind::skipped:
        // The entry's own reason text wins; the general name of the skip cause stands in when that
        // text is empty.
        log.trace("SKIPPED ---> " + e.name + " (" + (e.reason.empty() ? toString(e.why) : e.reason) + ")");
        break;
      case InstallEvent::Kind::placed:
        log.trace("IN PLACE ---> " + e.name);
        break;
    }
  }
  if (!outcome.note.empty()) log.trace("LOG ERROR: " + outcome.note);
}

}  // namespace kh
