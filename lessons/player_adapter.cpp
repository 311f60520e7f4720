/*
 * Changes in the player model reach the screen through the listener added in the constructor, and
 * draw() picks the drawing method for each change. The movie and reward holders are made once and
 * kept, so a teardown only takes them off the display and the next opening puts them back.
 * Playback and a knob drag both set the same knob's x, so the two take turns: a drag first stops
 * the frame listener. The panel and back controls are looked up on the stage at each use and
 * skipped when the current screen has none.
 */
#include "lessons/player_adapter.h"

#include <algorithm>

namespace kh {

namespace {
// The player's own notices, in Persian, drawn by the app over the player screen.
constexpr const char* kMovieMissing = "این فیلم پیدا نشد";
constexpr const char* kMovieBroken = "این فیلم باز نمی‌شود";
constexpr const char* kKnob = "panel_mc.prog_mc.drag";
constexpr const char* kToggle = "panel_mc.updnbt";
}  // namespace

PlayerAdapter::PlayerAdapter(const Screen& screen, PlayerModel& model)
    : screen_(screen), model_(model), layout_(readPlayerLayout(screen.document, screen.log)) {
  // The listener holds this and the model has no way to drop it, so no change may be raised once
  // the adapter is gone. Player declares the model before the adapter, which keeps the model
  // reference valid for the adapter's whole life.
  model_.addListener([this](PlayerModel::Change change) { draw(change); });
}

PlayerAdapter::~PlayerAdapter() {
  // The stage is only referenced here and keeps its listeners by name; "endSeek" captures this, so
  // it must not stay behind when the adapter goes.
  screen_.stage.frameListeners.remove("trackPlayback");
  screen_.stage.releaseListeners.remove("endSeek");
}

void PlayerAdapter::createRewardLoader(MovieHost* host) {
  // A repeated call keeps the first loader and holder, and the host it passes is ignored. Holder
  // and loader are made together, so code that has found a holder can use its loader.
  if (rewardLoader_) return;
  rewardHolder_ = Control::make("loadert", ControlKind::Movie);
  rewardLoader_ =
      std::make_unique<MovieLoader>(screen_.loop, screen_.stage, screen_.sound, screen_.log, rewardHolder_, host);
}

void PlayerAdapter::createMovieLoader(MovieHost* host) {
  if (movieLoader_) return;
  movieHolder_ = Control::make("loader", ControlKind::Movie);
  movieLoader_ =
      std::make_unique<MovieLoader>(screen_.loop, screen_.stage, screen_.sound, screen_.log, movieHolder_, host);
}

Control* PlayerAdapter::panel() const { return screen_.stage.root().child("panel_mc"); }
Control* PlayerAdapter::sharedBack() const { return screen_.stage.root().child("back"); }

void PlayerAdapter::raiseControls() {
  for (const char* name : {"panel_mc", "back"})
    if (auto c = screen_.stage.root().childShared(name)) screen_.stage.putOnTop(c);
}

void PlayerAdapter::place(Control& holder) const {
  holder.scaleX = holder.scaleY = layout_.movieScale;
  holder.x = layout_.movieX;
  holder.y = layout_.movieY;
}

void PlayerAdapter::setUpScreen() {
  screen_.timeline.stop();
  screen_.binder.click(kToggle, "updnbt_Clicked");
  // The toggle keeps its state between movies; the screen's fresh control takes it on.
  if (Control* toggle = screen_.stage.root().child(kToggle)) toggle->frame = model_.toggleState();
  // The panel's own back control and the screens' shared one both lead back.
  screen_.binder.click("panel_mc.back", "back_Clicked");
  screen_.binder.click("back", "back_Clicked");
}

void PlayerAdapter::draw(PlayerModel::Change change) {
  switch (change) {
    case PlayerModel::Change::Opened:
      return drawOpened();
    case PlayerModel::Change::Notice:
      // Notice::None draws nothing; an old notice is taken away by drawOpened() or by a teardown.
      if (model_.notice() == PlayerModel::Notice::MovieMissing) showNotice(kMovieMissing);
      else if (model_.notice() == PlayerModel::Notice::MovieBroken) showNotice(kMovieBroken);
      return;
    case PlayerModel::Change::Panel:
      return drawPanel();
    case PlayerModel::Change::Playback:
      return drawPlayback();
    // Nothing is drawn for these two: showReward() and the two close methods change the display
    // themselves.
    case PlayerModel::Change::Reward:
    case PlayerModel::Change::Closed:
      return;
  }
}

void PlayerAdapter::drawOpened() {
  // Done before the holder check, so a notice left by the last opening goes even when there is no
  // movie loader yet.
  removeNotice();
  if (!movieHolder_) return;
  Stage& s = screen_.stage;
  // The holder goes up first and the controls after it; the other way round the movie would cover
  // the panel and the back control.
  s.putOnTop(movieHolder_);
  raiseControls();
  const bool seekBar = model_.seekBar();
  if (Control* pnl = panel()) pnl->y = seekBar ? layout_.panelYWithSeekBar : layout_.panelYWithoutSeekBar;
  if (Control* back = sharedBack()) back->y = seekBar ? layout_.backYWithSeekBar : layout_.backYWithoutSeekBar;
  place(*movieHolder_);
  // One handler per control and event, however many movies are opened.
  screen_.binder.on(screen_.binder.control(kKnob), PointerEventType::Press, "startSeek");
  screen_.binder.click("panel_mc.ps_bt", "ps_bt_Clicked");
  screen_.binder.click("panel_mc.ply_bt", "ply_bt_Clicked");
}

void PlayerAdapter::drawPanel() {
  Control* toggle = screen_.stage.root().child(kToggle);
  if (Control* pnl = panel())
    pnl->y =
        model_.panelPlace() == PlayerModel::PanelPlace::Lowered ? layout_.panelYLowered : layout_.panelYWithSeekBar;
  if (toggle) toggle->frame = model_.toggleState();
}

void PlayerAdapter::drawPlayback() {
  // Opening a movie resets both frame counts to 0, so this guard also prevents a division by zero.
  // With a bar of 400, frame 50 of 200 puts the knob at 100; seekLength is a double and is
  // multiplied first, so no fraction is lost to integer division.
  if (model_.totalFrames() <= 0) return;
  if (Control* knob = screen_.stage.root().child(kKnob))
    knob->x = layout_.seekLength * model_.currentFrame() / model_.totalFrames();
}

void PlayerAdapter::followPlayback(std::function<void()> tick) {
  screen_.stage.frameListeners.add("trackPlayback", std::move(tick));
}

void PlayerAdapter::stopFollowingPlayback() { screen_.stage.frameListeners.remove("trackPlayback"); }

void PlayerAdapter::startSeek() {
  Control* knob = screen_.stage.root().child(kKnob);
  if (!knob) return;
  screen_.stage.releaseListeners.add("endSeek", [this](double, double) { endSeek(); });
  // Otherwise the next playback change would pull the knob from under the pointer back to the
  // playing position.
  stopFollowingPlayback();
  // The rectangle has no height and starts at the knob's own y, so the knob can move only between
  // x 0 and seekLength.
  screen_.stage.startDrag(*knob, Rect{0, knob->y, layout_.seekLength, 0}, /*lockX=*/false, /*lockY=*/true);
}

// Runs once per press, since it removes its own listener first. The drag is stopped before the
// knob's x is read, so the place handed on is final.
void PlayerAdapter::endSeek() {
  screen_.stage.releaseListeners.remove("endSeek");
  screen_.stage.stopDrag();
  Control* knob = screen_.stage.root().child(kKnob);
  if (!knob) return;
  // A knob at 300 on a bar of 400 reports 0.75; a place beyond either end is held to 0 or 1.
  if (seekEnded_) seekEnded_(std::clamp(knob->x / layout_.seekLength, 0.0, 1.0));
}

bool PlayerAdapter::showReward(std::string&& bytes) {
  if (!rewardHolder_ || !rewardLoader_) return false;
  screen_.stage.putOnTop(rewardHolder_);
  // A file that holds no movie leaves its one line in the log (the loader writes it);
  // the exercise stays in view.
  rewardLoader_->load(std::move(bytes), [this](bool ok, const std::string&) {
    // On success the holder stays up. On failure it leaves the display again and the running flag
    // is cleared, which raises a change only if the flag was set.
    if (ok) return;
    if (rewardHolder_) screen_.stage.removeFromDisplay(rewardHolder_.get());
    model_.setRewardRunning(false);
  });
  place(*rewardHolder_);
  return true;
}

void PlayerAdapter::showNotice(const std::string& text) {
  // The control is built on the first notice and reused; later notices change only its text. Its x
  // centres it, so a stage 1280 wide gives 320.
  if (!notice_) {
    notice_ = Control::make("player_notice", ControlKind::Text);
    notice_->font = "persian";
    notice_->fontSize = 40;
    notice_->color = 0xffffffff;
    notice_->fill = 0xf2203048;
    notice_->width = 640;
    notice_->height = 120;
    notice_->x = (screen_.stage.width() - notice_->width) / 2;
    notice_->y = 240;
    notice_->interactive = false;
  }
  notice_->text = text;
  screen_.stage.putOnTop(notice_);
  // The back controls stay above the notice, so the pupil can always leave.
  raiseControls();
}

void PlayerAdapter::removeNotice() {
  if (notice_) screen_.stage.removeFromDisplay(notice_.get());
}

// Each holder is handled only while on display, so a second call finds nothing to unload. The
// loader is emptied before its holder is removed, and stopAll ends every sound, not just the
// movie's, but only when a movie was showing.
void PlayerAdapter::closeForBack() {
  Stage& s = screen_.stage;
  if (rewardHolder_ && s.onDisplay(rewardHolder_.get())) {
    rewardLoader_->unload();
    s.removeFromDisplay(rewardHolder_.get());
  }
  if (movieHolder_ && s.onDisplay(movieHolder_.get())) {
    screen_.sound.stopAll();
    movieLoader_->unload();
    stopFollowingPlayback();
    s.removeFromDisplay(movieHolder_.get());
  }
  if (Control* pnl = panel()) s.removeFromDisplay(pnl);
  if (Control* back = sharedBack()) s.removeFromDisplay(back);
  // Leaving in the middle of a drag would otherwise let the later release report a seek for a
  // movie that is already closed.
  s.releaseListeners.remove("endSeek");
  s.stopDrag();
  removeNotice();
}

// Here the holders leave the display before their loaders are emptied, and stopAll is not called:
// only the two loaders are unloaded.
void PlayerAdapter::closeForHome() {
  Stage& s = screen_.stage;
  if (Control* pnl = panel()) s.removeFromDisplay(pnl);
  if (movieHolder_ && s.onDisplay(movieHolder_.get())) {
    s.removeFromDisplay(movieHolder_.get());
    movieLoader_->unload();
    stopFollowingPlayback();
  }
  if (rewardHolder_ && s.onDisplay(rewardHolder_.get())) {
    s.removeFromDisplay(rewardHolder_.get());
    // Unloaded too, so no reward sound plays on after the pupil has gone home.
    rewardLoader_->unload();
  }
  // The shared back control was put on top by the player; left on the main menu it would
  // end the app at a tap.
  if (Control* back = sharedBack()) s.removeFromDisplay(back);
  s.releaseListeners.remove("endSeek");
  s.stopDrag();
  removeNotice();
}

}  // namespace kh
