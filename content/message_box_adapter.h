// The message box `msg_box` with its text `msg_txt` on the display: the only code that
// touches them. Each change of the message (content/message_box.h) is drawn while the box
// is on the display; a screen without the box (it was left) is skipped.
#pragma once
#include "content/message_box.h"
#include "platform/display/display.h"

namespace kh {

class MessageBoxAdapter {
 public:
  // Draws every change of box from now on.
  MessageBoxAdapter(Stage& stage, MessageBox& box);
  void draw(const MessageBox& box, bool textSet);

 private:
  Stage& stage_;
};

}  // namespace kh
