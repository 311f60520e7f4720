// The book screens' message box `msg_box` with its text `msg_txt`: `showMsg(text,
// visible)`, and a message shown for 3000 ms. The hide is a plain one-shot delay, never
// cancelled by a later message, so a message shown less than 3000 ms after another is
// hidden when the first one's time runs out.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "platform/display/display.h"
#include "platform/loop/event_loop.h"

namespace kh {

class MessageBox {
 public:
  static constexpr std::int64_t kShowMs = 3000;

  MessageBox(Stage& stage, EventLoop& loop) : stage_(stage), loop_(loop) {}
  // Hides still pending when the app ends do not run.
  ~MessageBox();
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;

  // Empties msg_box.msg_txt, sets it to text, then sets the box's visibility. A screen
  // without the box (it was left) is skipped.
  void showMsg(const std::string& text, bool visible);
  // showMsg(text, true), and kShowMs later showMsg("", false).
  void showFor(const std::string& text);

 private:
  Stage& stage_;
  EventLoop& loop_;
  std::set<EventLoop::TaskId> pending_;
};

}  // namespace kh
