// The start-up as its screens show it: the step it has reached, the banner picture once it
// has loaded and the loading percentage. Each change is raised to the listeners (the
// start-up's screen adapter), which draw it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/media/image.h"

namespace kh {

enum class StartupStep {
  Launched,          // nothing asked yet
  AskingStorage,     // position 1: storage access asked, the answer awaited
  RefreshingBanner,  // the content server probed, the banner fetched from the panel server
  Loading,           // from position 2: the banner picture loads and the percentage shows
  Done,              // the main menu has taken the banner and the percentage away
};

class StartupProgress {
 public:
  enum class Change { Step, Banner, Percent };
  using Listener = std::function<void(Change)>;

  void onChange(Listener listener) { listeners_.push_back(std::move(listener)); }

  StartupStep step() const { return step_; }
  // The banner picture once one has loaded; nullptr before, or when none could be.
  const std::shared_ptr<const Image>& banner() const { return banner_; }
  // The loading percentage once it has been worked out.
  std::optional<int> percent() const { return percent_; }

  // Raised on every call, also for the step it is at: the main menu ends the start-up on
  // every frame tick, and each time the banner and the percentage are taken away again.
  void setStep(StartupStep step) {
    step_ = step;
    raise(Change::Step);
  }
  void showBanner(std::shared_ptr<const Image> picture) {
    banner_ = std::move(picture);
    raise(Change::Banner);
  }
  void setPercent(int percent) {
    percent_ = percent;
    raise(Change::Percent);
  }

 private:
  void raise(Change change) {
    for (const Listener& l : listeners_) l(change);
  }

  StartupStep step_ = StartupStep::Launched;
  std::shared_ptr<const Image> banner_;
  std::optional<int> percent_;
  std::vector<Listener> listeners_;
};

}  // namespace kh
