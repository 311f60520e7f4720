// Draws the start-up's progress onto the intro screens: the banner picture as the
// `background` control under the percentage text `loader_txt` and the progress animation
// `loadprogress`, the percentage into `loader_txt`, and all three taken off the display when
// the start-up is done.
#pragma once
#include <memory>

#include "app/startup_progress.h"
#include "platform/display/display.h"

namespace kh {

class StartupAdapter {
 public:
  // Listens to the progress from now on; both must outlive the adapter's use.
  StartupAdapter(Stage& stage, StartupProgress& progress);

  const std::shared_ptr<Control>& background() const { return background_; }

 private:
  void draw(StartupProgress::Change change);
  // The shared percentage text and progress animation of the intro positions, as they are
  // on the display when the banner starts loading.
  void findLoadingControls();
  void showBanner();
  void takeAway();

  Stage& stage_;
  StartupProgress& progress_;
  std::shared_ptr<Control> background_;
  std::shared_ptr<Control> percentText_;   // loader_txt
  std::shared_ptr<Control> progressClip_;  // loadprogress
};

}  // namespace kh
