// The movie player: the screen "loader" with the movie, its control panel (seek bar, pause,
// play, the panel toggle, a back control) and the shared back control, returning to the
// screen the movie was opened from. It owns the movie loader and its buffer, the reward
// loader (grading shows the reward in it, over the exercise; both teardowns take it away),
// the return screen `backmenu`, the open movie's test id and seek-bar flag, the panel
// toggle's kept state and the exercise clock. Both teardowns are here.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lessons/exercise_clock.h"
#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "platform/movie/movie_loader.h"
#include "platform/platform.h"

namespace kh {

class Player : public FieldSource, private MovieHost {
 public:
  static constexpr double kSeekLength = 722.1;  // the knob's x runs from 0 to this
  static constexpr double kPanelYWithSeekBar = 540.8;
  static constexpr double kPanelYWithoutSeekBar = 650.8;
  static constexpr double kPanelYLowered = 610.8;   // the toggle's lowered panel
  static constexpr double kBackYWithSeekBar = -90;  // above the top edge: the panel's own back serves
  static constexpr double kBackYWithoutSeekBar = 18;
  static constexpr double kMovieScale = 1.2;
  static constexpr double kMovieX = 20;
  static constexpr double kMovieY = 0;

  using EvaluateHandler = std::function<void(const std::array<double, 8>&)>;
  using OpeningEndedHandler = std::function<void()>;

  Player(Platform& platform, ShellCalls& shell);
  ~Player() override;

  // Start-up: the reward loader, then (later in the same set-up) the movie loader and its
  // buffer; each made once per run.
  void createRewardLoader();
  void createMovieLoader();

  // Opens a movie (path relative to app storage, with the extension) on the player screen
  // and returns to the calling screen when the player is left.
  void loadmovie(const std::string& moviePath, const std::string& testId, bool seekBar);
  // Set-up of the player screen on every entry.
  void setupPlayerScreen();
  void movieLoaded(bool ok, const std::string& error);
  void trackPlayback();
  void updnbt_Clicked();
  // Teardown by the back rule: clock stopped, reward and movie unloaded and removed, all
  // sounds stopped, panel and back control removed. The caller then goes to backmenu().
  void playerTeardown();
  // Teardown by home: clock stopped, panel, movie and reward removed (the reward is also
  // unloaded, so its sound ends). The caller then goes to the main menu.
  void homeTeardown();

  // The first of the content places that holds the movie, or nothing.
  std::optional<std::filesystem::path> findMovie(const std::string& moviePath) const;
  // Where the exercise movie's call of evaluate goes (grading).
  void setEvaluateHandler(EvaluateHandler handler) { evaluate_ = std::move(handler); }
  // Called when an opening ends: at either teardown, and when another movie is opened.
  // Grading cancels what it still has pending for the opening (the reward's return).
  void setOpeningEndedHandler(OpeningEndedHandler handler) { openingEnded_ = std::move(handler); }
  // Counts the movies opened in this run; each loadmovie is a new opening.
  std::uint64_t opening() const { return opening_; }

  ExerciseClock& clock() { return clock_; }
  const std::string& backmenu() const { return backmenu_; }
  // The screen the player returns to (recorded when a movie is opened).
  void setBackmenu(const std::string& label) { backmenu_ = label; }
  const std::string& testid() const { return testid_; }
  const std::shared_ptr<Control>& loader() const { return loader_; }
  const std::shared_ptr<Control>& loadert() const { return loadert_; }
  MovieLoader* movie() const { return movieLoader_.get(); }
  // Bytes held in the movie buffer (none once a load has started).
  std::size_t moviebytesSize() const { return moviebytes_.size(); }
  MovieLoader* reward() const { return rewardLoader_.get(); }
  // The open movie calls evaluate (the scenario runner's `movie evaluate`).
  void movieCallsEvaluate(const std::array<double, 8>& numbers) { evaluate(numbers); }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  void evaluate(const std::array<double, 8>& numbers) override;
  void homeClicked() override;
  void startSeek();
  void endSeek();
  // Puts the panel, then the shared back control, on top of the display.
  void raiseControls();
  void endOpening();
  void showNotice(const std::string& text);
  void removeNotice();
  Control* panel() const;
  Control* sharedBack() const;

  Platform& p_;
  ShellCalls& shell_;
  ExerciseClock clock_;
  std::shared_ptr<Control> loader_;
  std::unique_ptr<MovieLoader> movieLoader_;
  std::string moviebytes_;
  std::shared_ptr<Control> loadert_;
  std::unique_ptr<MovieLoader> rewardLoader_;
  std::shared_ptr<Control> notice_;
  std::string backmenu_;
  std::string moviePath_;
  std::string testid_;
  bool seekbarflag_ = false;
  int toggleState_ = 1;  // updnbt's state, kept across movies and visits
  EvaluateHandler evaluate_;
  OpeningEndedHandler openingEnded_;
  std::uint64_t opening_ = 0;
};

}  // namespace kh
