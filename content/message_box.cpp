/*
 * Keeps the message text and its visibility, passes each change to the listeners and hides a timed
 * message through the event loop.
 */
#include "content/message_box.h"

namespace kh {

MessageBox::~MessageBox() {
  for (EventLoop::TaskId id : pending_) loop_.cancel(id);
}

void MessageBox::showMsg(const std::string& text, bool visible) {
  text_ = text;
  shown_ = visible;
  changed(true);
}

void MessageBox::hide() {
  shown_ = false;
  changed(false);
}

void MessageBox::changed(bool textSet) {
  for (const Listener& l : listeners_) l(*this, textSet);
}

void MessageBox::showFor(const std::string& text) {
  showMsg(text, true);
  // The callback needs its own task id, which is known only once delay has returned, so both share
  // this cell.
  auto id = std::make_shared<EventLoop::TaskId>(0);
  *id = loop_.delay(kShowMs, [this, id] {
    pending_.erase(*id);
    showMsg("", false);
  });
  pending_.insert(*id);
}

}  // namespace kh
