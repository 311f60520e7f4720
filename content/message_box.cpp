#include "content/message_box.h"

namespace kh {

MessageBox::~MessageBox() {
  for (EventLoop::TaskId id : pending_) loop_.cancel(id);
}

void MessageBox::showMsg(const std::string& text, bool visible) {
  Control* box = stage_.root().find("msg_box");
  if (!box) return;
  if (Control* txt = box->child("msg_txt")) {
    txt->text.clear();
    txt->text = text;
  }
  box->visible = visible;
}

void MessageBox::showFor(const std::string& text) {
  showMsg(text, true);
  auto id = std::make_shared<EventLoop::TaskId>(0);
  *id = loop_.delay(kShowMs, [this, id] {
    pending_.erase(*id);
    showMsg("", false);
  });
  pending_.insert(*id);
}

}  // namespace kh
