// The movie player: the screen "loader" with the movie, its control panel (seek bar, pause,
// play, the panel toggle, a back control) and the shared back control, returning to the
// screen the movie was opened from. It keeps the player model (the open movie, its test
// id and seek-bar flag, the return screen `backmenu`, the panel toggle's kept state), the
// exercise clock and the movie buffer; its adapter holds the movie and reward loaders and
// is the only part that touches the screen. Both teardowns are here.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lessons/exercise_clock.h"
#include "lessons/player_adapter.h"
#include "lessons/player_model.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/files.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/base/shell_calls.h"
#include "platform/movie/movie_loader.h"

namespace kh {

class Player : public FieldSource, private MovieHost {
 public:
  using EvaluateHandler = std::function<void(const std::array<double, 8>&)>;
  using OpeningEndedHandler = std::function<void()>;

  Player(const PlayerAdapter::Screen& screen, const Settings& settings, const AppPaths& paths, ShellCalls& shell);
  ~Player() override;

  // Start-up: the reward loader, then (later in the same set-up) the movie loader and its
  // buffer; each made once per run.
  void createRewardLoader();
  void createMovieLoader();

  // Opens a movie (path relative to app storage, with the extension) on the player screen
  // and returns to the calling screen when the player is left.
  // contract name: loadmovie
  void openMovie(const std::string& moviePath, const std::string& testId, bool seekBar);
  // Set-up of the player screen on every entry.
  void setupPlayerScreen();
  // contract name: movieLoaded
  void onMovieLoaded(bool ok, const std::string& error);
  void trackPlayback();
  // The panel toggle's tap: the panel lowered, or raised back to the seek-bar height.
  // contract name: updnbt_Clicked
  void togglePanel();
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
  // Counts the movies opened in this run; each openMovie is a new opening.
  std::uint64_t opening() const { return model_.opening(); }
  // Shows a reward movie over the exercise; false when there is no reward loader.
  bool showReward(std::string&& bytes);

  ExerciseClock& clock() { return clock_; }
  const PlayerModel& model() const { return model_; }
  PlayerAdapter& adapter() { return adapter_; }
  // The screen the player returns to (recorded when a movie is opened).
  // contract name: backmenu
  const std::string& backmenu() const { return model_.returnScreen(); }
  void setBackmenu(const std::string& label) { model_.setReturnScreen(label); }
  // contract name: testid
  const std::string& testId() const { return model_.testId(); }
  MovieLoader* movieLoader() const { return adapter_.movieLoader(); }
  MovieLoader* rewardLoader() const { return adapter_.rewardLoader(); }
  // Bytes held in the movie buffer (none once a load has started).
  std::size_t movieBufferSize() const { return movieBuffer_.size(); }
  // The open movie calls evaluate (the scenario runner's `movie evaluate`).
  void movieCallsEvaluate(const std::array<double, 8>& numbers) { evaluate(numbers); }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  void evaluate(const std::array<double, 8>& numbers) override;
  void homeClicked() override;
  void seekTo(double fraction);
  void endOpening();

  DebugLog& log_;
  const Settings& settings_;
  const AppPaths& paths_;
  ShellCalls& shell_;
  ExerciseClock clock_;
  PlayerModel model_;
  PlayerAdapter adapter_;
  std::string movieBuffer_;
  EvaluateHandler evaluate_;
  OpeningEndedHandler openingEnded_;
};

}  // namespace kh
