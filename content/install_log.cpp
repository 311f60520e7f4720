#include "content/install_log.h"

namespace kh {

void logUnpack(DebugLog& log, const UnpackResult& result) {
  for (const UnpackEvent& e : result.events) {
    switch (e.kind) {
      case UnpackEvent::Kind::Directory:
        log.trace("DIR  ---> " + e.name);
        break;
      case UnpackEvent::Kind::File:
        log.trace("FILE ---> " + e.name + " (" + std::to_string(e.ratePercent) + "%)");
        break;
      case UnpackEvent::Kind::Skipped:
        log.trace("SKIPPED ---> " + e.name + " (" + e.reason + ")");
        break;
      case UnpackEvent::Kind::Placed:
        log.trace("IN PLACE ---> " + e.name);
        break;
    }
  }
  if (!result.note.empty()) log.trace("LOG ERROR: " + result.note);
}

}  // namespace kh
