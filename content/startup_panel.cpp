/*
 * Each setter stores its new state first, then calls the listeners synchronously in registration
 * order.
 */
#include "content/startup_panel.h"

namespace kh {

void StartupPanel::changed(Change c) {
  for (const Listener& l : listeners_) l(*this, c);
}

void StartupPanel::downloading(std::shared_ptr<const TransferProgress> progress) {
  progress_ = std::move(progress);
  text_ = Text::downloading;
  shown_ = true;
  changed({true, true, true});
}

void StartupPanel::downloadFailed() {
  text_ = Text::failed;
  changed({false, true, false});
}

void StartupPanel::failed() {
  text_ = Text::failed;
  shown_ = true;
  changed({false, true, true});
}

// Only visibility changes here; progress_ keeps its share of the old progress until the next
// downloading().
void StartupPanel::hide() {
  shown_ = false;
  changed({false, false, true});
}

}  // namespace kh
