// The movie player: the screen "loader" with the movie, its panel and back controls. It
// owns the movie loader and its buffer, the reward loader and its buffer (the reward is
// shown by the player over the exercise), the return screen `backmenu`, the open movie's
// test id and seek-bar flag, and the exercise clock. Both teardowns are here.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lessons/exercise_clock.h"
#include "platform/field_source.h"
#include "platform/platform.h"
#include "platform/shell_calls.h"

namespace kh {

class Player : public FieldSource {
 public:
  Player(Platform& platform, ShellCalls& shell);

  // Start-up: the reward loader and its buffer, then (later in the same set-up) the movie
  // loader and its buffer; each made once per run.
  void createRewardLoader();
  void createMovieLoader();

  // Set-up of the player screen on every entry.
  void setupPlayerScreen();
  // Teardown by the back rule: clock stopped, reward and movie unloaded and removed, all
  // sounds stopped, panel and back control removed. The caller then goes to backmenu().
  void playerTeardown();
  // Teardown by home: clock stopped, panel, movie and reward removed. The caller then goes
  // to the main menu.
  void homeTeardown();

  ExerciseClock& clock() { return clock_; }
  const std::string& backmenu() const { return backmenu_; }
  // The screen the player returns to (recorded when a movie is opened).
  void setBackmenu(const std::string& label) { backmenu_ = label; }
  const std::string& testid() const { return testid_; }
  const std::shared_ptr<Control>& loader() const { return loader_; }
  const std::shared_ptr<Control>& loadert() const { return loadert_; }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  Platform& p_;
  ShellCalls& shell_;
  ExerciseClock clock_;
  std::shared_ptr<Control> loader_;
  std::string moviebytes_;
  std::shared_ptr<Control> loadert_;
  std::string tashvighbytes_;
  std::string backmenu_;
  std::string testid_;
  bool seekbarflag_ = false;
};

}  // namespace kh
