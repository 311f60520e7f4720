// The content models without a screen document: the row states and their switches, a
// visit's judging, the message's 3000 ms, a download with no server (Probing, then Missing
// with the unreachable message), and an install that throws on the worker, which
// ends as a failed download (the row Missing with the failure message, nothing left on
// disk, nothing in flight) or, for a start-up package, as the panel's failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogue/catalogue.h"
#include "content/content_texts.h"
#include "content_fixture.h"
#include "content_model.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// Makes a fresh progress object on each call. The table below only asks whether a row holds one,
// so its contents do not matter.
std::shared_ptr<const TransferProgress> someProgress() { return std::make_shared<TransferProgress>(); }

TEST(LessonStatesTest, EachStepLeavesTheRowInItsState) {
  // The cases capture this lesson by reference and the checks read row 412, so the steps and the
  // checks have to name the same lesson.
  const Lesson& l = *findLesson(412);
  struct Case {
    const char* steps;
    std::function<void(LessonStates&)> run;
    RowState expected;
  } cases[] = {
      {"never judged", [](LessonStates&) {}, RowState::missing},
      {"judged missing", [&](LessonStates& s) { s.judge(l, false); }, RowState::missing},
      {"judged present", [&](LessonStates& s) { s.judge(l, true); }, RowState::present},
      {"tap", [&](LessonStates& s) { s.judge(l, false), s.probing(l); }, RowState::probing},
      {"tap, no server", [&](LessonStates& s) { s.judge(l, false), s.probing(l), s.probeEnded(l); }, RowState::missing},
      {"tap, streaming", [&](LessonStates& s) { s.judge(l, false), s.probing(l), s.downloading(l, someProgress()); },
       RowState::downloading},
      {"tap, installed",
       [&](LessonStates& s) { s.judge(l, false), s.probing(l), s.downloading(l, someProgress()), s.downloadEnded(l); },
       RowState::present},
      {"tap, failed",
       [&](LessonStates& s) { s.judge(l, false), s.probing(l), s.downloading(l, someProgress()), s.downloadFailed(l); },
       RowState::missing},
      // A download of an earlier visit ends on this one: the row keeps its download button.
      {"streaming, entered again, installed",
       [&](LessonStates& s) {
         // The order matters here: the stream starts first, then a new visit begins and finds
         // nothing on disk. The same downloadEnded that gives Present in the "tap, installed" case
         // must then leave the row Missing.
         s.downloading(l, someProgress());
         s.beginVisit(*l.book);
         s.judge(l, false);
         s.downloadEnded(l);
       },
       RowState::missing},
      {"entered again while streaming",
       [&](LessonStates& s) {
         // Without any end of the download, the new visit alone takes the row out of Downloading,
         // and its progress object has to go with it.
         s.downloading(l, someProgress());
         s.beginVisit(*l.book);
         s.judge(l, false);
       },
       RowState::missing},
      {"present, the download button switched on",
       [&](LessonStates& s) { s.judge(l, true), s.dlSwitch(*l.book, 412, true); }, RowState::missing},
      {"streaming, the download button switched off",
       [&](LessonStates& s) { s.downloading(l, someProgress()), s.dlSwitch(*l.book, 412, false); },
       RowState::downloading},
      {"missing, the progress switched off",
       [&](LessonStates& s) { s.judge(l, false), s.progSwitch(*l.book, 412, false); }, RowState::missing},
  };
  for (const Case& c : cases) {
    // Every case gets its own LessonStates, so no state carries over and "never judged" really
    // sees an untouched row.
    LessonStates s;
    c.run(s);
    EXPECT_EQ(s.row(412).state, c.expected) << c.steps;
    // Only Present opens a lesson. Probing and Downloading must refuse just as Missing does.
    EXPECT_EQ(s.opens(412), c.expected == RowState::present) << c.steps;
    // The progress object exists exactly while the row is Downloading, so both an install and a
    // failure have to drop it.
    EXPECT_EQ(s.row(412).progress != nullptr, c.expected == RowState::downloading) << c.steps;
  }
}

TEST(LessonStatesTest, OnlyTheOwnerActsAndEveryMoveIsRaised) {
  LessonStates s;
  std::vector<int> moved;
  // The listener notes the id of each raised move, which lets the test check silence as well as
  // the right row.
  s.addListener([&](const Lesson& l, const LessonRow&) { moved.push_back(l.id); });
  for (int id : {438, 4114, 0, 4118}) {
    s.dlSwitchAll(id, false);
    s.progSwitchAll(id, true, someProgress());
  }
  EXPECT_TRUE(moved.empty()) << "ids that name no lesson change nothing";
  // Lesson 4115 belongs to book "o". Asked through "mo", the switch returns false and raises
  // nothing; asked through "o" it returns true and raises exactly one move.
  EXPECT_FALSE(s.dlSwitch(*findBookByCode("mo"), 4115, false));
  EXPECT_TRUE(moved.empty());
  EXPECT_TRUE(s.dlSwitch(*findBookByCode("o"), 4115, false)) << "a poem row of olum";
  EXPECT_EQ(moved, std::vector<int>{4115});
  // Emptied so that the count below holds only the moves raised by beginVisit.
  moved.clear();
  s.beginVisit(*findBookByCode("o"));
  EXPECT_EQ(moved.size(), lessonsOfBook(*findBookByCode("o")).size()) << "a visit draws every row of the book";
}

TEST(MessageBoxModelTest, ShownFor3000MsAndTheFirstHideIsNotCancelled) {
  VirtualClock clock;
  EventLoop loop(clock, 30);
  MessageBox box(loop);
  int changes = 0;
  box.addListener([&](const MessageBox&, bool) { ++changes; });
  box.showFor("a");
  // Message "a" appears at 0 and is due to hide at 3000; "b" replaces it at 1000 and is due at
  // 4000. The next advance of 2000 reaches 3000, so the hide of "a" closes "b" after only 2000 ms.
  loop.advance(1000);
  box.showFor("b");
  EXPECT_TRUE(box.shown());
  EXPECT_EQ(box.text(), "b");
  loop.advance(2000);
  EXPECT_FALSE(box.shown()) << "the first message's hide";
  EXPECT_EQ(box.text(), "");
  box.hide();
  // The four changes are the two shows, the timed hide at 3000 and the explicit hide, which is
  // raised although the box is already hidden.
  EXPECT_EQ(changes, 4);
  // Passes 4000, where the pending hide of "b" fires on a hidden box and is still raised as the
  // fifth change.
  loop.advance(5000);
  EXPECT_EQ(changes, 5) << "the second message's hide";
}

TEST(LessonDownloadsModelTest, NoServerLeavesTheRowMissingWithTheUnreachableMessage) {
  TempDir tmp{"kh-no-server"};
  ContentModel model(tmp.path() / "storage", "https://127.0.0.1:9");  // the discard port: refused
  const Lesson& l = *findLesson(4310);
  model.rows.judge(l, false);
  model.downloads.downloadLesson(l);
  // Checked before the loop runs: downloadLesson sets Probing within the call, and settle would
  // already carry the row on to Missing.
  EXPECT_EQ(model.rows.row(4310).state, RowState::probing) << "looks Missing while it probes";
  EXPECT_FALSE(model.rows.opens(4310));
  ASSERT_TRUE(model.settle());
  EXPECT_EQ(model.rows.row(4310).state, RowState::missing);
  EXPECT_TRUE(model.messages.shown());
  EXPECT_EQ(model.messages.text(), unreachableText());
  EXPECT_EQ(model.downloads.inFlight(), 0u);
  // The message went up at or before this moment, so one full display time from here is enough to
  // reach its hide.
  model.loop.advance(MessageBox::kShowMs);
  EXPECT_FALSE(model.messages.shown());
  // Looks through the whole temporary folder, not just the app storage inside it.
  EXPECT_EQ(leftovers(tmp.path()), std::vector<std::string>{});
}

// An install whose job throws on the worker (through the install queue's event hook, which
// the install itself calls for every entry it writes).
class ThrowingInstallTest : public ::testing::Test {
 protected:
  void serveSamples(std::initializer_list<const char*> urlPaths) {
    for (const char* urlPath : urlPaths) {
      // The +1 drops the leading slash. Joining a path that starts with a slash would discard the
      // folder on its left and point at the root of the file system.
      const fs::path to = tmp.path() / "served" / (urlPath + 1);
      fs::create_directories(to.parent_path());
      fs::copy_file(fs::path(KAHKESHAN_SAMPLE_CONTENT) / (urlPath + 1), to);
    }
    DevServer::Options o;
    o.root = tmp.path() / "served";
    o.logFile = (tmp.path() / "server.log").string();
    server = std::make_unique<DevServer>(o);
    ASSERT_TRUE(server->started()) << server->error();
    // The model needs the server's base URL, so it can only be built once the server has started.
    // Until then the pointer is null, and the tests must call this helper before they touch the
    // model or set its hook.
    model = std::make_unique<ContentModel>(storage(), server->baseUrl());
  }
  fs::path storage() const { return tmp.path() / "storage"; }
  void throwOnTheFirstFile() {
    model->installs.setEventHook([](const InstallEvent& e) {
      // Folder entries pass and only a file entry throws, so the install fails after it has begun
      // its work.
      if (e.kind == InstallEvent::Kind::file) throw std::runtime_error("disk on fire");
    });
  }
  int logCount(const std::string& text) const { return static_cast<int>(model->log.count(text)); }

  // Members are destroyed in reverse order: the model goes first, then the server it talks to, and
  // last the folder both of them use.
  TempDir tmp{"kh-throwing-install"};
  std::unique_ptr<DevServer> server;
  std::unique_ptr<ContentModel> model;
};

TEST_F(ThrowingInstallTest, ALessonEndsAsAFailedDownloadAndTheNextTapInstalls) {
  serveSamples({"/korvane/zir04/olum/f2.zip"});
  const Lesson& l = *findLesson(412);
  model->rows.judge(l, false);
  throwOnTheFirstFile();
  model->downloads.downloadLesson(l);
  ASSERT_TRUE(model->settle()) << "the install's outcome arrives";
  // A job that throws must still be counted off in the queue and in the downloads, otherwise
  // settle would never see the model idle.
  EXPECT_EQ(model->installs.inFlight(), 0u);
  EXPECT_EQ(model->downloads.inFlight(), 0u);
  EXPECT_EQ(model->rows.row(412).state, RowState::missing);
  EXPECT_TRUE(model->messages.shown());
  EXPECT_EQ(model->messages.text(), downloadFailedText());
  // The exception text is logged twice, once for the failed worker job and once for the download
  // that it ended.
  EXPECT_EQ(logCount("LOG ERROR: a background job failed: disk on fire"), 1);
  EXPECT_EQ(logCount("An error occured: the install stopped: disk on fire"), 1);
  EXPECT_FALSE(fs::exists(model->root.resolve("olum/f2")));
  EXPECT_FALSE(fs::exists(model->root.resolve("olum/f2.zip")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{}) << "zip, download and staging gone";

  // The same model is used again without the hook, which shows that the failure left the queue and
  // the row fit for another download.
  model->installs.setEventHook(nullptr);
  // Lets the failure message run out before the second tap.
  model->loop.advance(3000);
  model->downloads.downloadLesson(l);
  ASSERT_TRUE(model->settle());
  EXPECT_EQ(model->rows.row(412).state, RowState::present);
  EXPECT_TRUE(fs::exists(model->root.resolve("olum/f2/o_f2_a1.kmv")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

TEST_F(ThrowingInstallTest, AStartupPackageShowsThePanelsFailure) {
  // Both packages are served although the first part stops at tashvigh, because the retry at the
  // end needs them both.
  serveSamples({"/korvane/zir04/tashvigh.zip", "/korvane/zir04/tizer.zip"});
  throwOnTheFirstFile();
  model->startup.mainMenuStep();
  ASSERT_TRUE(model->settle());
  EXPECT_EQ(model->startup.inFlight(), 0u);
  EXPECT_EQ(model->installs.inFlight(), 0u);
  EXPECT_TRUE(model->panel.shown());
  EXPECT_EQ(model->panel.text(), StartupPanel::Text::failed);
  EXPECT_FALSE(model->startup.contentReady());
  EXPECT_EQ(logCount("LOG ERROR: a background job failed: disk on fire"), 1);
  EXPECT_EQ(logCount("LOG ERROR: tashvigh.zip: the install stopped: disk on fire"), 1);
  // The one written file is tashvigh.zip: its download succeeded and only the install failed. A
  // fetch of tizer would have made the count 2.
  EXPECT_EQ(logCount("The file is written."), 1) << "the chain ends: tizer is not fetched";
  EXPECT_FALSE(fs::exists(model->root.resolve("tashvigh")));
  EXPECT_FALSE(fs::exists(model->root.resolve("tashvigh.zip")));
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});

  // The hook has to go before the retry, or the first file would throw again.
  model->installs.setEventHook(nullptr);
  // A network change restarts the failed chain without another main-menu step; once it completes,
  // the content is ready and the panel closes.
  model->startup.onNetworkChange();
  ASSERT_TRUE(model->settle());
  EXPECT_TRUE(model->startup.contentReady());
  EXPECT_FALSE(model->panel.shown());
}

}  // namespace
}  // namespace kh::test
