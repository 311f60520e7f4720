// Exercise grading and the reward. An exercise movie calls evaluate with its time bands;
// the grade follows from the whole seconds on the exercise clock, a random reward movie
// plays over the exercise, the attempt is stored and the score slots are read again, and
// 5000 ms later the back rule leaves the player for the screen the exercise came from.
//
// Each opening of a movie is graded at most once, and only when it has a test id. The
// delayed return belongs to its opening: whatever ends the opening first (either player
// teardown, or another movie opened) cancels it, so it never closes a later movie.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lessons/grade_rules.h"
#include "lessons/grading_model.h"
#include "lessons/player.h"
#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "store/grade.h"
#include "store/score_store.h"

namespace kh {

class Grading : public FieldSource {
 public:
  static constexpr int kRewardMovies = 19;  // t1 .. t19
  static constexpr std::int64_t kReturnDelayMs = 5000;
  static constexpr const char* kRewardFolder = "tashvigh/";  // below the content root

  Grading(EventLoop& loop, DebugLog& log, const Settings& settings, const AppPaths& paths, Player& player,
          ScoreStore& store, ShellCalls& shell);
  ~Grading() override;
  Grading(const Grading&) = delete;
  Grading& operator=(const Grading&) = delete;

  // Start-up: no grade yet.
  void resetResult() { model_.reset(); }
  // The last grade chosen in this run.
  // contract name: myresult
  const std::optional<Grade>& result() const { return model_.result(); }
  const GradingModel& model() const { return model_; }

  // The open movie's call: clock stopped, grade chosen and logged, reward started, the
  // attempt written and the slots read again.
  void evaluate(const std::array<double, 8>& numbers);
  // Starts a reward movie over the exercise and schedules the return.
  // contract name: welldone
  void startReward();
  // startReward's choice of reward: one of 1 .. 19, each as likely, from the app's random
  // source (seeded by the random_seed setting when it is set).
  int chooseReward();
  bool returnPending() const { return returnTask_ != 0; }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  void cancelReturn();

  EventLoop& loop_;
  DebugLog& log_;
  const Settings& settings_;
  const AppPaths& paths_;
  Player& player_;
  ScoreStore& store_;
  ShellCalls& shell_;
  GradingModel model_;
  std::mt19937 random_;
  EventLoop::TaskId returnTask_ = 0;
};

}  // namespace kh
