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

#include "lessons/player.h"
#include "platform/base/field_source.h"
#include "platform/base/shell_calls.h"
#include "store/score_store.h"

namespace kh {

// The grade of t seconds for the bands a2 .. a7 (bands[1] .. bands[6]; the first and the
// last number are not used): below a2 "4", from a3 up to a4 "3", from a5 up to a6 "2",
// from a7 on "1", tested in that order so the better grade wins where bands overlap. A
// time in a gap between two bands gets the grade of the slower one (the next band whose
// lower bound lies above it), so every time has a grade of its own.
std::string gradeFor(double t, const std::array<double, 8>& bands);

// The star badge position of a score: "4" -> 5, "3" -> 4, "2" -> 3, "1" -> 2, anything
// else (no score, the empty text, a stray value) -> 1.
int starframe(const std::string& score);

class Grading : public FieldSource {
 public:
  static constexpr int kRewardMovies = 19;  // t1 .. t19
  static constexpr std::int64_t kReturnDelayMs = 5000;
  static constexpr const char* kRewardFolder = "tashvigh/";  // below the content root

  Grading(Platform& platform, Player& player, ScoreStore& store, ShellCalls& shell);
  ~Grading() override;
  Grading(const Grading&) = delete;
  Grading& operator=(const Grading&) = delete;

  // Start-up: no grade yet.
  void resetResult() { myresult_.clear(); }
  const std::string& myresult() const { return myresult_; }

  // The open movie's call: clock stopped, grade chosen and logged, reward started, the
  // attempt written and the slots read again.
  void evaluate(const std::array<double, 8>& numbers);
  // Starts a reward movie over the exercise and schedules the return.
  void welldone();
  // welldone's choice of reward: one of 1 .. 19, each as likely, from the app's random
  // source (seeded by the random_seed setting when it is set).
  int chooseReward();
  bool returnPending() const { return returnTask_ != 0; }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  void cancelReturn();

  Platform& p_;
  Player& player_;
  ScoreStore& store_;
  ShellCalls& shell_;
  std::string myresult_;
  std::string tashvighbytes_;  // the reward movie's bytes between reading and loading
  std::mt19937 random_;
  std::optional<std::uint64_t> gradedOpening_;
  EventLoop::TaskId returnTask_ = 0;
};

}  // namespace kh
