// The book screens' message: its text and whether it is shown, `showMsg(text, visible)`,
// and a message shown for 3000 ms. The hide is a plain one-shot delay, never cancelled by a
// later message, so a message shown less than 3000 ms after another is hidden when the first
// one's time runs out. Each change is raised for the adapter that draws the message box
// (content/message_box_adapter.h).
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/loop/event_loop.h"

namespace kh {

class MessageBox {
 public:
  static constexpr std::int64_t kShowMs = 3000;
  // textSet: the text was set (false: only whether it is shown changed).
  using Listener = std::function<void(const MessageBox& box, bool textSet)>;

  explicit MessageBox(EventLoop& loop) : loop_(loop) {}
  // Hides still pending when the app ends do not run.
  ~MessageBox();
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;

  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // contract name: showMsg. Sets the text, then whether it is shown.
  void showMsg(const std::string& text, bool visible);
  // showMsg(text, true), and kShowMs later showMsg("", false).
  void showFor(const std::string& text);
  // The book screen's set-up: the message is hidden, its text left as it is.
  void hide();

  const std::string& text() const { return text_; }
  bool shown() const { return shown_; }

 private:
  void changed(bool textSet);

  EventLoop& loop_;
  std::string text_;
  bool shown_ = false;
  std::set<EventLoop::TaskId> pending_;
  std::vector<Listener> listeners_;
};

}  // namespace kh
