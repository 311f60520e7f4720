// Exercise grading: the latest grade `myresult`, carried over from one grading to the
// next for the whole run.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lessons/player.h"
#include "platform/base/field_source.h"
#include "store/score_store.h"

namespace kh {

// The star badge position of a score: "4" -> 5, "3" -> 4, "2" -> 3, "1" -> 2, anything
// else (no score, the empty text, a stray value) -> 1.
int starframe(const std::string& score);

class Grading : public FieldSource {
 public:
  Grading(Platform& platform, Player& player, ScoreStore& store) : p_(platform), player_(player), store_(store) {}

  // Start-up: no grade yet.
  void resetResult() { myresult_.clear(); }
  const std::string& myresult() const { return myresult_; }

  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  Platform& p_;
  Player& player_;
  ScoreStore& store_;
  std::string myresult_;
};

}  // namespace kh
