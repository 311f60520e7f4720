// The main menu's content panel as the start-up packages keep it: whether it is shown, its
// text (downloading or failed) and the download its bar follows. Each change names the
// parts that moved, for the adapter that draws the panel (content/startup_panel_adapter.h).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/transfer_progress.h"

namespace kh {

class StartupPanel {
 public:
  enum class Text { none, downloading, failed };
  struct Change {
    bool progress = false, text = false, shown = false;
  };
  using Listener = std::function<void(const StartupPanel& panel, Change change)>;

  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // A start-up package streams: shown, the downloading text, the bar on its progress.
  void downloading(std::shared_ptr<const TransferProgress> progress);
  // The followed download failed: the failure text (shown or not as before).
  void downloadFailed();
  // A package failed for good: shown with the failure text.
  void failed();
  // A download finished: hidden.
  void hide();

  bool shown() const { return shown_; }
  Text text() const { return text_; }
  const std::shared_ptr<const TransferProgress>& progress() const { return progress_; }

 private:
  void changed(Change c);

  bool shown_ = false;
  Text text_ = Text::none;
  std::shared_ptr<const TransferProgress> progress_;
  std::vector<Listener> listeners_;
};

}  // namespace kh
