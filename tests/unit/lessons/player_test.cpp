// The movie player with real sample movies: answer areas route through the display tree and
// the right one ends in evaluate; home takes the reward away and silences it; every movie
// goes through the one re-used loader and its buffer is emptied.
#include <gtest/gtest.h>

#include "lesson_rig.h"

namespace kh {
namespace {

using PlayerRig = test::LessonRig;

TEST(Player, ExactlyOneAnswerAreaOfAnExerciseLeadsToEvaluate) {
  PlayerRig rig;
  int rightAnswers = 0, areas = 0;
  for (int k = 1; k <= 3; ++k) {
    const std::string area = "answer" + std::to_string(k);
    ASSERT_EQ(rig.run("movie open norvik/zir04/olum/f2/o_f2_i2 o_f2_i2 noseekbar\ntick 45\n"), 0) << rig.out.str();
    MovieLoader* movie = rig.app().player().movieLoader();
    ASSERT_TRUE(movie && movie->loaded());
    if (!movie->area(area)) break;
    ++areas;
    const std::size_t before = rig.logCount("evaluate ");
    ASSERT_EQ(rig.run("movie tap " + area + "\ntick 100\n"), 0) << rig.out.str();
    if (rig.logCount("evaluate ") > before) {
      ++rightAnswers;
      EXPECT_EQ(movie->currentFrame(), movie->totalFrames()) << "the right answer ends on the last frame";
    }
    ASSERT_EQ(rig.run("key back\nexpect screen p5_2\n"), 0) << rig.out.str();
  }
  EXPECT_EQ(areas, 3) << "o_f2_i2 offers three answers";
  EXPECT_EQ(rightAnswers, 1);
}

TEST(Player, EveryMovieGoesThroughTheOneLoaderAndItsBufferIsEmptied) {
  PlayerRig rig;
  ASSERT_EQ(rig.run("movie open norvik/zir04/olum/f2/o_f2_a1 \"\" seekbar\n"), 0) << rig.out.str();
  MovieLoader* first = rig.app().player().movieLoader();
  const Control* holder = rig.app().player().adapter().movieHolder().get();
  ASSERT_EQ(rig.run("key back\nmovie open norvik/zir04/olum/f2/o_f2_i1 o_f2_i1 noseekbar\n"), 0) << rig.out.str();
  EXPECT_EQ(rig.app().player().movieLoader(), first);
  EXPECT_EQ(rig.app().player().adapter().movieHolder().get(), holder);
  EXPECT_TRUE(first->loaded());
  EXPECT_EQ(rig.app().player().movieBufferSize(), 0u) << "a movie's bytes are not held twice";
  EXPECT_EQ(rig.app().field("timedone"), "0") << "every movie restarts the exercise clock";
}

// The reward shown over an exercise: leaving by home unloads it too, so none of its sounds
// or frames go on after the pupil has gone home.
TEST(Player, HomeFromAMovieAlsoUnloadsTheReward) {
  PlayerRig rig;
  ASSERT_EQ(rig.run("movie open norvik/zir04/olum/f2/o_f2_i1 o_f2_i1 noseekbar\n"), 0) << rig.out.str();
  Player& player = rig.app().player();
  std::string error;
  auto bytes = files::readAll(rig.storage / "norvik/zir04/tashvigh/t3.kmv", error);
  ASSERT_TRUE(bytes) << error;
  rig.platform().stage.putOnTop(player.adapter().rewardHolder());
  player.rewardLoader()->load(std::move(*bytes));
  rig.platform().loop.drain();
  ASSERT_TRUE(player.rewardLoader()->loaded());
  ASSERT_EQ(rig.run("tick 5\nmovie home\nexpect screen maina\n"), 0) << rig.out.str();
  EXPECT_FALSE(player.rewardLoader()->loaded());
  EXPECT_FALSE(rig.platform().stage.onDisplay(player.adapter().rewardHolder().get()));
  const int frame = player.rewardLoader()->currentFrame();
  ASSERT_EQ(rig.run("tick 30\n"), 0);
  EXPECT_EQ(player.rewardLoader()->currentFrame(), frame) << "nothing of the reward runs on";
}

}  // namespace
}  // namespace kh
