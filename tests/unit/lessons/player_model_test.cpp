// The player model on its own, without a screen: what an opening sets, the panel's place
// and the toggle's kept state, the notices of a missing and a broken movie, and the
// changes it raises for its adapter.
#include <gtest/gtest.h>

#include <vector>

#include "lessons/player_model.h"

namespace kh {
namespace {

using Change = PlayerModel::Change;
using Place = PlayerModel::PanelPlace;

// Keeps the raised changes in order, so a test can compare the whole sequence and notice an extra
// or missing one. The listener captures this recorder's address: it must stay where it was built,
// and nothing may be raised once it is gone. Each test therefore declares it after its model.
struct Recorder {
  std::vector<Change> changes;
  explicit Recorder(PlayerModel& m) {
    m.addListener([this](Change c) { changes.push_back(c); });
  }
};

TEST(PlayerModel, AnOpeningRecordsItsMovieAndPlacesThePanelByTheSeekBarFlag) {
  struct Case {
    bool seekBar;
    Place place;
  } cases[] = {{true, Place::WithSeekBar}, {false, Place::WithoutSeekBar}};
  PlayerModel m;
  Recorder r(m);
  // One model serves both cases, so the opening number must run 1, then 2; a fresh model per case
  // would not show that it counts up.
  std::uint64_t opening = 0;
  for (const Case& c : cases) {
    m.beginOpening("p5_2");
    m.open("norvik/zir04/olum/f2/o_f2_i1.kmv", "o_f2_i1", c.seekBar);
    EXPECT_EQ(m.opening(), ++opening);
    EXPECT_EQ(m.returnScreen(), "p5_2");
    EXPECT_EQ(m.moviePath(), "norvik/zir04/olum/f2/o_f2_i1.kmv");
    EXPECT_EQ(m.testId(), "o_f2_i1");
    EXPECT_EQ(m.seekBar(), c.seekBar);
    EXPECT_EQ(m.state(), PlayerModel::MovieState::Loading);
    EXPECT_EQ(m.notice(), PlayerModel::Notice::None);
    EXPECT_EQ(m.panelPlace(), c.place) << c.seekBar;
  }
  // Each round makes two calls, beginOpening and open, yet together they raise a single Opened.
  EXPECT_EQ(r.changes, (std::vector<Change>{Change::Opened, Change::Opened}));
}

TEST(PlayerModel, TheToggleLowersAndRaisesThePanelAndKeepsItsStateAcrossMovies) {
  PlayerModel m;
  Recorder r(m);
  EXPECT_EQ(m.toggleState(), 1);
  m.beginOpening("PLANET5");
  m.open("a.kmv", "o_f2_i1", false);
  m.togglePanel();
  EXPECT_EQ(m.panelPlace(), Place::Lowered);
  EXPECT_EQ(m.toggleState(), 2);
  m.close();
  m.beginOpening("p5_2");
  m.open("b.kmv", "", true);
  EXPECT_EQ(m.toggleState(), 2) << "kept across movies";
  EXPECT_EQ(m.panelPlace(), Place::WithSeekBar) << "an opening places the panel by its flag alone";
  // The panel already stands at WithSeekBar while the toggle is still 2, so this call leaves the
  // place as it is, sets the state back to 1 and still raises Panel.
  m.togglePanel();
  EXPECT_EQ(m.panelPlace(), Place::WithSeekBar) << "from the lowered state the toggle raises it";
  EXPECT_EQ(m.toggleState(), 1);
  EXPECT_EQ(r.changes,
            (std::vector<Change>{Change::Opened, Change::Panel, Change::Closed, Change::Opened, Change::Panel}));
}

TEST(PlayerModel, AMissingOrBrokenMovieFailsWithItsNoticeAndAGoodLoadPlays) {
  struct Case {
    const char* what;
    bool missing, ok;
    PlayerModel::MovieState state;
    PlayerModel::Notice notice;
    // Everything raised from the first opening up to the load's outcome. A good load adds nothing
    // after Opened, so a listener hears of the move to Playing from no change.
    std::vector<Change> changes;
  } cases[] = {
      {"missing",
       true,
       false,
       PlayerModel::MovieState::Failed,
       PlayerModel::Notice::MovieMissing,
       {Change::Opened, Change::Notice}},
      {"broken",
       false,
       false,
       PlayerModel::MovieState::Failed,
       PlayerModel::Notice::MovieBroken,
       {Change::Opened, Change::Notice}},
      {"loaded", false, true, PlayerModel::MovieState::Playing, PlayerModel::Notice::None, {Change::Opened}},
  };
  for (const Case& c : cases) {
    PlayerModel m;
    Recorder r(m);
    m.beginOpening("p5_2");
    m.open("a.kmv", "", true);
    // A missing movie ends its opening here without loadFinished, so ok plays no part in that row.
    if (c.missing) m.movieMissing();
    else m.loadFinished(c.ok);
    EXPECT_EQ(m.state(), c.state) << c.what;
    EXPECT_EQ(m.notice(), c.notice) << c.what;
    EXPECT_EQ(r.changes, c.changes) << c.what;
    // Opens again with no close in between, straight from Failed or Playing.
    m.beginOpening("p5_2");
    m.open("b.kmv", "", true);
    EXPECT_EQ(m.notice(), PlayerModel::Notice::None) << c.what << ": the next opening clears the notice";
  }
}

TEST(PlayerModel, PlaybackAndRewardAreRaisedAndCloseEndsBoth) {
  PlayerModel m;
  Recorder r(m);
  m.beginOpening("p5_2");
  m.open("a.kmv", "o_f2_i1", true);
  m.showPlayback(30, 120);
  EXPECT_EQ(m.currentFrame(), 30);
  EXPECT_EQ(m.totalFrames(), 120);
  m.setRewardRunning(true);
  m.setRewardRunning(true);  // no change, nothing raised
  EXPECT_TRUE(m.rewardRunning());
  // Closing with the reward still running clears the flag but raises only Closed, with no second
  // Reward, so a listener has to take Closed as the reward's end too.
  m.close();
  EXPECT_FALSE(m.rewardRunning());
  EXPECT_EQ(m.state(), PlayerModel::MovieState::Closed);
  EXPECT_EQ(m.returnScreen(), "p5_2") << "the return screen outlives the opening";
  EXPECT_EQ(r.changes, (std::vector<Change>{Change::Opened, Change::Playback, Change::Reward, Change::Closed}));
}

}  // namespace
}  // namespace kh
