// The lesson screens and their items. For now it answers for the score slots of every
// test id of the item table (a slot that no row has filled is known and unset).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lessons/grading.h"
#include "platform/base/field_source.h"
#include "store/score_store.h"

namespace kh {

class LessonScreens : public FieldSource {
 public:
  LessonScreens(Platform& platform, Grading& grading, ScoreStore& store)
      : p_(platform), grading_(grading), store_(store) {}

  // "<test id>v" for every exercise and az item: its latest score, or "" while unset.
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  Platform& p_;
  Grading& grading_;
  ScoreStore& store_;
};

}  // namespace kh
