// The player's state, apart from the screen: the open movie (its path, test id and
// seek-bar flag), the screen it was opened from, the count of openings, whether the movie
// is loading, playing or failed (and the notice that tells the pupil so), where the panel
// stands, the panel toggle's kept state, the playback position the seek bar shows and
// whether a reward runs. Every change is raised to the listeners; the player's adapter
// draws it onto the screen.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kh {

class PlayerModel {
 public:
  enum class MovieState { Closed, Loading, Playing, Failed };
  enum class Notice { None, MovieMissing, MovieBroken };
  enum class PanelPlace { WithSeekBar, WithoutSeekBar, Lowered };
  enum class Change {
    Opened,    // a movie opened: the holder, panel and back control take their places
    Notice,    // a notice came up
    Panel,     // the toggle moved the panel
    Playback,  // the playback position moved on
    Reward,    // a reward started or ended
    Closed,    // the player was left
  };
  using Listener = std::function<void(Change)>;

  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // A new opening, from the screen named returnScreen.
  void beginOpening(std::string returnScreen);
  // The movie of the opening: loading, no notice, the panel at the height its seek-bar
  // flag gives it.
  void open(std::string moviePath, std::string testId, bool seekBar);
  // The movie is in none of the content places.
  void movieMissing();
  // The movie's load ended.
  void loadFinished(bool ok);
  // The panel toggle: lowered from the seek-bar height and back up.
  void togglePanel();
  void showPlayback(int currentFrame, int totalFrames);
  void setRewardRunning(bool running);
  void close();

  // contract name: backmenu
  const std::string& returnScreen() const { return returnScreen_; }
  void setReturnScreen(std::string label) { returnScreen_ = std::move(label); }
  const std::string& moviePath() const { return moviePath_; }
  // contract name: testid
  const std::string& testId() const { return testId_; }
  // contract name: seekbarflag
  bool seekBar() const { return seekBar_; }
  std::uint64_t opening() const { return opening_; }
  MovieState state() const { return state_; }
  Notice notice() const { return notice_; }
  PanelPlace panelPlace() const { return panelPlace_; }
  // The toggle's frame: 1 up, 2 lowered; kept across movies and visits.
  // contract name: updnbt
  int toggleState() const { return toggleState_; }
  int currentFrame() const { return currentFrame_; }
  int totalFrames() const { return totalFrames_; }
  bool rewardRunning() const { return rewardRunning_; }

 private:
  void raise(Change change);

  std::vector<Listener> listeners_;
  std::string returnScreen_;
  std::string moviePath_;
  std::string testId_;
  bool seekBar_ = false;
  std::uint64_t opening_ = 0;
  MovieState state_ = MovieState::Closed;
  Notice notice_ = Notice::None;
  PanelPlace panelPlace_ = PanelPlace::WithSeekBar;
  int toggleState_ = 1;
  int currentFrame_ = 0, totalFrames_ = 0;
  bool rewardRunning_ = false;
};

}  // namespace kh
