/*
 * Turns changes in the start-up progress into changes on the stage. The Loading step looks up the
 * percentage text and the animation, a banner change puts the picture beneath them, and Done
 * removes all three. A percentage that arrives before the lookup is not drawn.
 */
#include "app/startup_adapter.h"

#include <string>

namespace kh {

StartupAdapter::StartupAdapter(Stage& stage, StartupProgress& progress) : stage_(stage), progress_(progress) {
  // The callback keeps a plain pointer to this adapter, so the adapter must stay at its address
  // while changes are reported.
  progress_.onChange([this](StartupProgress::Change c) { draw(c); });
}

void StartupAdapter::draw(StartupProgress::Change change) {
  switch (change) {
    case StartupProgress::Change::Step:
      if (progress_.step() == StartupStep::Loading) findLoadingControls();
      else if (progress_.step() == StartupStep::Done) takeAway();
      break;
    case StartupProgress::Change::Banner:
      showBanner();
      break;
    case StartupProgress::Change::Percent:
      if (percentText_ && progress_.percent()) percentText_->text = std::to_string(*progress_.percent()) + "%";
      break;
  }
}

void StartupAdapter::findLoadingControls() {
  percentText_ = stage_.root().childShared("loader_txt");
  progressClip_ = stage_.root().childShared("loadprogress");
}

void StartupAdapter::showBanner() {
  const std::shared_ptr<const Image>& picture = progress_.banner();
  if (!picture) return;
  background_ = Control::make("background", ControlKind::Picture);
  background_->image = picture;
  background_->interactive = false;
  background_->x = 0;
  background_->y = 0;
  background_->width = picture->width;
  background_->height = picture->height;
  // The order of these calls makes the stacking: picture, then text, then animation on top.
  stage_.putOnTop(background_);
  if (percentText_) stage_.putOnTop(percentText_);
  if (progressClip_) stage_.putOnTop(progressClip_);
}

void StartupAdapter::takeAway() {
  // background_ is still null if no picture was loaded, hence the check.
  for (auto* c : {background_.get(), percentText_.get(), progressClip_.get()})
    if (c) stage_.removeFromDisplay(c);
}

}  // namespace kh
