/*
 * Listens to the message box and copies its state onto the controls, which are looked up afresh on
 * each change.
 */
#include "content/message_box_adapter.h"

namespace kh {

MessageBoxAdapter::MessageBoxAdapter(Stage& stage, MessageBox& box) : stage_(stage) {
  box.addListener([this](const MessageBox& b, bool textSet) { draw(b, textSet); });
}

void MessageBoxAdapter::draw(const MessageBox& b, bool textSet) {
  Control* box = stage_.root().find("msg_box");
  if (!box) return;
  // A change of visibility alone leaves the drawn text untouched.
  if (textSet)
    if (Control* txt = box->child("msg_txt")) {
      txt->text.clear();
      txt->text = b.text();
    }
  box->visible = b.shown();
}

}  // namespace kh
