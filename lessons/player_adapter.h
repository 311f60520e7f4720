// The player's screen side: the only code of the player that touches controls. It makes
// the movie and reward holders ("loader", "loadert") and their loaders, binds the panel's
// controls (knob, pause, play, toggle, both back controls), draws the player model onto
// the screen at the screen's set-up and on each of its changes (holder, panel and back
// heights, the knob, the notice), drags the knob and takes the player's controls away at
// either teardown. Its layout numbers come from the screen document.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "lessons/player_layout.h"
#include "lessons/player_model.h"
#include "platform/base/debug_log.h"
#include "platform/display/binding.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/display/timeline.h"
#include "platform/loop/event_loop.h"
#include "platform/media/sound.h"
#include "platform/movie/movie_loader.h"

namespace kh {

class PlayerAdapter {
 public:
  // What the player's screen stands on.
  struct Screen {
    EventLoop& loop;
    DebugLog& log;
    Stage& stage;
    Binder& binder;
    Timeline& timeline;
    Sound& sound;
    const ScreenDocument& document;
  };
  using SeekEnded = std::function<void(double fraction)>;

  PlayerAdapter(const Screen& screen, PlayerModel& model);
  ~PlayerAdapter();
  PlayerAdapter(const PlayerAdapter&) = delete;
  PlayerAdapter& operator=(const PlayerAdapter&) = delete;

  // Each made once per run.
  void createRewardLoader(MovieHost* host);
  void createMovieLoader(MovieHost* host);
  MovieLoader* movieLoader() const { return movieLoader_.get(); }
  MovieLoader* rewardLoader() const { return rewardLoader_.get(); }
  const std::shared_ptr<Control>& movieHolder() const { return movieHolder_; }
  const std::shared_ptr<Control>& rewardHolder() const { return rewardHolder_; }
  const PlayerLayout& layout() const { return layout_; }

  // The player screen's set-up: the timeline stops, the toggle and both back controls are
  // bound and the toggle shows its kept state.
  void setUpScreen();
  // Calls tick on every frame ("trackPlayback") until stopped.
  void followPlayback(std::function<void()> tick);
  void stopFollowingPlayback();
  // The knob's press: it follows the pointer along the seek bar until the release, which
  // hands the knob's place (0 .. 1 of the bar) to the seek-ended handler.
  void startSeek();
  void setSeekEnded(SeekEnded handler) { seekEnded_ = std::move(handler); }
  // Puts the reward holder over the exercise and loads the reward into it; a reward that
  // does not load leaves the display. False when there is no reward loader.
  bool showReward(std::string&& bytes);
  // Teardown by the back rule: the reward and the movie unloaded and removed, all sounds
  // stopped, the panel, back control and notice removed, the knob's drag ended.
  void closeForBack();
  // Teardown by home: panel, movie and reward removed (the reward unloaded too), then the
  // shared back control, the drag and the notice.
  void closeForHome();

 private:
  void draw(PlayerModel::Change change);
  void drawOpened();
  void drawPanel();
  void drawPlayback();
  void endSeek();
  // Puts the panel, then the shared back control, on top of the display.
  void raiseControls();
  void showNotice(const std::string& text);
  void removeNotice();
  void place(Control& holder) const;
  Control* panel() const;
  Control* sharedBack() const;

  Screen screen_;
  PlayerModel& model_;
  PlayerLayout layout_;
  std::shared_ptr<Control> movieHolder_;
  std::unique_ptr<MovieLoader> movieLoader_;
  std::shared_ptr<Control> rewardHolder_;
  std::unique_ptr<MovieLoader> rewardLoader_;
  std::shared_ptr<Control> notice_;
  SeekEnded seekEnded_;
};

}  // namespace kh
