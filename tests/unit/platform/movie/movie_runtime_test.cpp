// A loaded movie on the virtual clock: frames per tick, stop/play/go-to, frame actions, tap
// areas through the display tree, host calls, and unloading that ends everything.
#include <gtest/gtest.h>

#include <cmath>

#include "movie_fixture.h"
#include "platform/movie/movie_scene.h"
#include "platform/movie/movie_writer.h"

namespace kh {
namespace {

using test::act;
using Op = MovieActionOp;

// gtest builds a new fixture object for each test, so the rig, with its loop, loader, holder,
// host, sound and log, starts fresh and no movie or log line carries over.
class MovieRuntimeTest : public ::testing::Test {
 protected:
  // Time passes in these tests when this is called; a jump made through the loader shows in
  // frame() without it.
  void tick(int n = 1) { rig.loop.tickFrames(n); }
  int frame() const { return rig.loader->currentFrame(); }
  test::MovieRig rig;
};

TEST_F(MovieRuntimeTest, FramesMoveOnePerTickAndPlayOnFromTheFirstAfterTheLast) {
  MovieData m = test::fixtureMovie();
  m.frameCount = 5;
  // The fixture's layers run past frame 5, so shortening the movie alone would leave keys beyond
  // its end. Each layer's last frame and last key are cut to 5: a key on frame 10 moves to 5,
  // while one already inside stays. keys.back() needs every layer to have a key.
  for (auto& l : m.layers)
    l.lastFrame = std::min(l.lastFrame, 5), l.keys.back().frame = std::min(l.keys.back().frame, 5);
  ASSERT_TRUE(rig.load(m)) << rig.lastError;
  EXPECT_EQ(rig.loader->totalFrames(), 5);
  EXPECT_EQ(frame(), 1);
  tick();
  EXPECT_EQ(frame(), 2);
  tick(3);
  EXPECT_EQ(frame(), 5);
  // From frame 5 of 5 the next tick gives 1 again: the last frame is held for a full tick and no
  // frame 0 or 6 shows between.
  tick();
  EXPECT_EQ(frame(), 1);
}

TEST_F(MovieRuntimeTest, OtherFrameRatesFollowTheElapsedTicks) {
  MovieData slow = test::fixtureMovie();
  slow.fps = 15;  // one frame every second tick of the 30 fps loop
  ASSERT_TRUE(rig.load(slow));
  // Four ticks at half the loop's rate are two frames, so 1 becomes 3.
  tick(4);
  EXPECT_EQ(frame(), 3);
  MovieData fast = test::fixtureMovie();
  fast.fps = 60;
  // Loading again on the same loader replaces the slow movie and starts over at frame 1. At 60 fps
  // each tick moves two frames, so two ticks lead from 1 to 5.
  ASSERT_TRUE(rig.load(fast));
  tick(2);
  EXPECT_EQ(frame(), 5);
}

TEST_F(MovieRuntimeTest, StopPlayAndGoTo) {
  ASSERT_TRUE(rig.load(test::fixtureMovie()));
  tick(2);
  rig.loader->stop();
  // The first two ticks led to frame 3; these five must change nothing, and the tick after play()
  // goes on from 3 rather than catching up.
  tick(5);
  EXPECT_EQ(frame(), 3);
  rig.loader->play();
  tick();
  EXPECT_EQ(frame(), 4);
  rig.loader->gotoAndStop(8);
  tick(3);
  EXPECT_EQ(frame(), 8);
  rig.loader->gotoAndPlay(2);
  // The jump takes effect at once, before any tick, and playing goes on from there.
  EXPECT_EQ(frame(), 2);
  tick();
  EXPECT_EQ(frame(), 3);
  rig.loader->gotoAndStop(99);  // clamped to the last frame
  EXPECT_EQ(frame(), 10);
  // Frame 0 lies before the first frame and is clamped to 1, as 99 was clamped to 10.
  rig.loader->gotoAndPlay(0);
  EXPECT_EQ(frame(), 1);
  rig.loader->gotoLastFrame();
  // A movie still playing would wrap here, from 10 to 1 to 2. Staying on 10 shows that going to
  // the last frame also stops.
  tick(2);
  EXPECT_EQ(frame(), 10);
  EXPECT_FALSE(rig.loader->movie()->playing());
}

TEST_F(MovieRuntimeTest, FrameActionsRunWhenTheirFrameIsEntered) {
  MovieData m = test::fixtureMovie();
  // Each entry pairs a frame with its list of actions. The last argument of a PlaySound picks the
  // sound: 1 is the one logged as 76 bytes, 0 the one logged as 60 bytes.
  m.frameActions = {{1, {act(Op::PlaySound, 0, 1)}},
                    {4, {act(Op::Stop)}},
                    {6, {act(Op::GotoAndPlay, 9), act(Op::PlaySound, 0, 0)}},
                    {9, {act(Op::PlaySound, 0, 1)}}};
  ASSERT_TRUE(rig.load(m));
  EXPECT_EQ(rig.sound.played(), std::vector<std::string>{"<76 bytes>"});  // frame 1's sound at the start
  // Three ticks reach frame 4, whose Stop makes the other seven do nothing.
  tick(10);
  EXPECT_EQ(frame(), 4) << "frame 4 stops the movie";
  rig.loader->play();
  // Two ticks from 4 enter 5 and then 6. Frame 6 lists its jump before its sound, yet its sound is
  // logged before that of frame 9, so a jump takes effect after the rest of the frame's list has
  // run.
  tick(2);
  // Frame 6 plays its sound, then goes to 9, whose action runs as well.
  EXPECT_EQ(frame(), 9);
  EXPECT_EQ(rig.sound.played(), (std::vector<std::string>{"<76 bytes>", "<60 bytes>", "<76 bytes>"}));
  rig.loader->gotoAndStop(4);
  EXPECT_EQ(frame(), 4);
  EXPECT_FALSE(rig.loader->movie()->playing());
}

TEST_F(MovieRuntimeTest, FramesThatJumpToEachOtherForeverStopTheMovie) {
  MovieData m = test::fixtureMovie();
  // Entering 2 leads to 3 and 3 leads back to 2 within the same tick, so without a limit on jumps
  // that tick would never return.
  m.frameActions = {{2, {act(Op::GotoAndPlay, 3)}}, {3, {act(Op::GotoAndPlay, 2)}}};
  ASSERT_TRUE(rig.load(m));
  tick();
  EXPECT_TRUE(rig.log.contains("movie: frames keep jumping"));
  EXPECT_FALSE(rig.loader->movie()->playing());
  // Which of the frames it gives up on is left open; the test asks that the movie then stays
  // there.
  int stopped = frame();
  tick(3);
  EXPECT_EQ(frame(), stopped);
}

TEST_F(MovieRuntimeTest, TapAreasAreControlsOfTheHolderShownOnTheirFrames) {
  MovieData m = test::fixtureMovie();
  MovieArea a;
  a.name = "answer1";
  a.x = 100, a.y = 40, a.w = 50, a.h = 20;
  a.firstFrame = 1, a.lastFrame = 3;
  a.actions = {act(Op::GotoAndStop, 8)};
  m.areas = {a};
  ASSERT_TRUE(rig.load(m));
  // The area becomes a child control of the holder under its own name, which is how both the
  // holder and the loader find it.
  Control* c = rig.holder->child("answer1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rig.loader->area("answer1"), c);
  // The holder's place and scale apply: stage x 20 + 1.2 * 100 .. 20 + 1.2 * 150.
  Rect b = c->stageBounds();
  EXPECT_DOUBLE_EQ(b.x, 140);
  EXPECT_DOUBLE_EQ(b.w, 60);
  tick(3);
  EXPECT_EQ(frame(), 4);
  // Frame 4 is past the area's last frame, 3. The control is hidden rather than removed, since c
  // is still read here, while the loader's lookup by name returns null for it.
  EXPECT_FALSE(c->visible);
  EXPECT_EQ(rig.loader->area("answer1"), nullptr);
  // Stage x 150 is movie x (150 - 20) / 1.2, about 108, inside the area's 100 to 150. The tap
  // misses because the area is hidden, not because of its place.
  rig.stage.pointerDown(150, 60);
  rig.stage.pointerUp(150, 60);
  EXPECT_EQ(frame(), 4) << "a hidden area does not answer";
  // Frame 2 is within 1 to 3, so the same control shows again and the same tap now runs its
  // GotoAndStop to 8.
  rig.loader->gotoAndStop(2);
  // A real tap: hit-testing finds the area under the pointer.
  rig.stage.pointerDown(150, 60);
  rig.stage.pointerUp(150, 60);
  EXPECT_EQ(frame(), 8);
}

TEST_F(MovieRuntimeTest, HostCallsReachTheHostWithTheirNumbers) {
  MovieData m = test::fixtureMovie();
  // Stop follows the call on frame 3, so five ticks enter that frame once and the host gets a
  // single evaluation.
  m.frameActions = {{3, {test::evaluateAct({0, 20, 20, 40, 40, 60, 60, 0}), act(Op::Stop)}}};
  MovieArea home;
  home.name = "home";
  home.w = home.h = 10;
  home.firstFrame = 1, home.lastFrame = 10;
  home.actions = {act(Op::HomeClicked)};
  m.areas = {home};
  ASSERT_TRUE(rig.load(m));
  tick(5);
  ASSERT_EQ(rig.host.evaluations.size(), 1u);
  EXPECT_EQ(rig.host.evaluations[0], (std::array<double, 8>{0, 20, 20, 40, 40, 60, 60, 0}));
  EXPECT_EQ(frame(), 3);
  rig.stage.clickOn(*rig.holder->child("home"));
  EXPECT_EQ(rig.host.homes, 1);
  // Without a host the calls are logged and go nowhere.
  rig.loader->setHost(nullptr);
  // The movie already stands on frame 3, yet going there runs the frame's actions again; the log
  // line below depends on that.
  rig.loader->gotoAndStop(3);
  EXPECT_EQ(rig.host.evaluations.size(), 1u);
  EXPECT_TRUE(rig.log.contains("movie: evaluate with no host"));
}

TEST_F(MovieRuntimeTest, UnloadStopsSoundsAndNothingRunsAfter) {
  MovieData m = test::fixtureMovie();
  // Ten ticks from frame 1 would pass frame 5, so a movie that outlived its unload would show up
  // as an evaluation or a sound.
  m.frameActions = {{5, {test::evaluateAct({}), act(Op::PlaySound, 0, 0)}}};
  MovieArea a;
  a.name = "tap";
  a.w = a.h = 10;
  a.firstFrame = 1, a.lastFrame = 10;
  a.actions = {act(Op::HomeClicked)};
  m.areas = {a};
  ASSERT_TRUE(rig.load(m));
  EXPECT_DOUBLE_EQ(rig.holder->width, 200);
  // This reference keeps the control alive past the unload, so that a late click on it can be
  // tried.
  std::shared_ptr<Control> area = rig.holder->childShared("tap");
  // A copy of the holder's weak reference. The holder's own one would also read as expired if it
  // were just reset; this copy expires when the playback object itself is gone.
  auto playback = rig.holder->movie;
  rig.loader->unload();
  EXPECT_TRUE(rig.log.contains("sound: stop all"));
  EXPECT_FALSE(rig.loader->loaded());
  EXPECT_TRUE(rig.holder->movie.expired());
  EXPECT_TRUE(playback.expired());
  EXPECT_TRUE(rig.holder->children().empty());
  EXPECT_DOUBLE_EQ(rig.holder->width, 0);
  tick(10);
  rig.stage.clickOn(*area);  // a control someone kept
  EXPECT_TRUE(rig.host.evaluations.empty());
  EXPECT_EQ(rig.host.homes, 0);
  EXPECT_TRUE(rig.sound.played().empty());
  // With no movie loaded the current frame is 0, a number no loaded movie shows, as frames start
  // at 1.
  EXPECT_EQ(rig.loader->currentFrame(), 0);
}

TEST_F(MovieRuntimeTest, AHostCallThatUnloadsTheMovieEndsItsActions) {
  MovieData m = test::fixtureMovie();
  // The host unloads the movie from inside the first action, while the list is still being run.
  // Neither HomeClicked nor the jump after it may run, and the loop over the actions must not
  // touch what the unload freed.
  m.frameActions = {{2, {test::evaluateAct({}), act(Op::HomeClicked), act(Op::GotoAndPlay, 7)}}};
  ASSERT_TRUE(rig.load(m));
  rig.host.onEvaluate = [this] { rig.loader->unload(); };
  tick(3);
  EXPECT_EQ(rig.host.evaluations.size(), 1u);
  EXPECT_EQ(rig.host.homes, 0);
  EXPECT_FALSE(rig.loader->loaded());
}

TEST_F(MovieRuntimeTest, LoadTakesTheBytesAndALaterLoadOrUnloadDropsAnEarlierCompletion) {
  std::string bytes = writeMovie(test::fixtureMovie());
  int first = 0, second = 0;
  // The loader takes the bytes out of the caller's string, which is checked to be empty
  // afterwards.
  rig.loader->load(std::move(bytes), [&](bool, const std::string&) { ++first; });
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(rig.loader->loading());
  EXPECT_FALSE(rig.loader->loaded()) << "the completion is a later event";
  MovieData other = test::fixtureMovie();
  other.frameCount = 20;
  // This load starts before the loop has delivered the first one's completion, which must then
  // never come. Adding ok counts a successful completion alone, and 20 frames instead of the
  // fixture's 10 show which movie won.
  rig.loader->load(writeMovie(other), [&](bool ok, const std::string&) { second += ok; });
  rig.loop.drain();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(rig.loader->totalFrames(), 20);
  // The first counter serves again: it is still 0, and an unload before the drain must keep it so.
  rig.loader->load(writeMovie(other), [&](bool, const std::string&) { ++first; });
  rig.loader->unload();
  rig.loop.drain();
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(rig.loader->loaded());
}

TEST(MovieScene, LayersArePlacedByTheirKeysOnTheirFrames) {
  auto movie = std::make_shared<MovieData>(test::fixtureMovie());
  movie->layers[0].keys[1].rotation = 90;
  movie->layers[0].keys[1].scaleX = 3;
  MovieScene scene;
  scene.movie = movie;
  resolveScene(scene, 2);
  EXPECT_EQ(scene.items.size(), 2u) << "the picture shows on frames 3..5, not before";
  resolveScene(scene, 4);
  ASSERT_EQ(scene.items.size(), 3u);
  // Items point at the movie's own shapes instead of copies, so addresses are compared, and the
  // movie must live as long as the scene's items are used.
  EXPECT_EQ(scene.items[0].shape, &movie->shapes[0]);
  // A third of the way from frame 1 to 10: x 30, 30 degrees, scale 1 + 2/3.
  EXPECT_NEAR(scene.items[0].tx, 30, 1e-4);
  EXPECT_NEAR(scene.items[0].a, std::cos(M_PI / 6) * (5.0 / 3), 1e-4);
  EXPECT_NEAR(scene.items[0].b, std::sin(M_PI / 6) * (5.0 / 3), 1e-4);
  EXPECT_EQ(scene.items[2].shape, &movie->shapes[3]) << "later layers draw above";
  EXPECT_EQ(scene.items[2].tx, 50);
  // Frame 6 is past the picture's last frame, so the same scene object drops back to two items:
  // each resolve replaces the list.
  resolveScene(scene, 6);
  EXPECT_EQ(scene.items.size(), 2u);
  resolveScene(scene, 10);
  EXPECT_NEAR(scene.items[0].tx, 90, 1e-4);
}

}  // namespace
}  // namespace kh
