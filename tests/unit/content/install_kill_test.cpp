// A kill at chosen moments of a real child process that unpacks a package, followed by a
// restart of the content subsystem: the row is clean (Missing, or the lesson complete), the
// leftovers are swept, and a new tap or the next main-menu entry completes the install.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "content_fixture.h"
#include "platform/archive/zip_install.h"
#include "support/spawn_args.h"
#include "support/target_command.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

// A lesson package of `files` movies of 64 KiB each, stored.
std::vector<ZipItem> lessonPackage(const std::string& folder, int files, char fill = 'm') {
  std::vector<ZipItem> items{{folder + "/", ""}};
  for (int i = 1; i <= files; ++i)
    items.push_back(
        {folder + "/m" + std::to_string(i) + ".kmv", std::string(64 * 1024, fill) + std::to_string(i), false, true});
  return items;
}

std::map<std::string, std::string> treeOf(const fs::path& dir) {
  if (!fs::exists(dir)) return {};
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? readBytes(e.path()) : "<dir>";
  return out;
}

// ---- a kill at a chosen moment of a child process

// When the kill test starts this binary as its child, it does only this, before any test:
// steps the job `KH_UNPACK_STEPS` times at the smallest budget, says so on standard output
// and waits to be killed.
const bool kRunAsChild = [] {
  const char* archive = std::getenv("KH_UNPACK_ARCHIVE");
  const char* target = std::getenv("KH_UNPACK_TARGET");
  const char* top = std::getenv("KH_UNPACK_TOP");
  const char* steps = std::getenv("KH_UNPACK_STEPS");
  if (!archive || !target || !top || !steps) return false;
  InstallOptions options;
  options.requiredTopLevel = {top};
  auto* job = new ZipInstallJob(archive, target, options);  // never destroyed: the kill ends it
  for (int i = 0, n = std::atoi(steps); i < n && !job->step({1, std::nullopt}); ++i) {}
  std::printf("\nready %d\n", job->done() ? 1 : 0);
  std::fflush(stdout);
  for (;;) pause();
}();

// Starts the child, waits for it to reach its moment, kills it with SIGKILL.
bool killChildAfter(const fs::path& archive, const fs::path& target, const std::string& top, int steps,
                    std::string& why) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::vector<std::string> env =
      kh::test::environmentAfter({"KH_UNPACK_ARCHIVE=" + archive.string(), "KH_UNPACK_TARGET=" + target.string(),
                                  "KH_UNPACK_TOP=" + top, "KH_UNPACK_STEPS=" + std::to_string(steps)});
  std::vector<char*> envp = kh::test::nullEnded(env);
  std::vector<std::string> command = targetCommand({fs::read_symlink("/proc/self/exe").string()});
  std::vector<char*> argv = kh::test::nullEnded(command);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    why = "cannot start the child";
    return false;
  }
  std::string seen;
  char buf[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  while (seen.find("\nready ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
    else if (n == 0) break;
    else usleep(2000);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  if (seen.find("\nready ") == std::string::npos) {
    why = "the child never reached its moment: " + seen;
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The steps of the smallest budget an install of archive into an empty folder takes until
// its top-level item top is in place (the step that moves it counted).
int stepsToPlace(const fs::path& archive, const std::string& top) {
  TempDir scratch("kh-steps");
  InstallOptions options;
  options.requiredTopLevel = {top};
  ZipInstallJob job(archive, scratch.path(), options);
  for (int n = 1; n < 10000; ++n) {
    const bool done = job.step({1, std::nullopt});
    if (fs::exists(scratch / top)) return n;
    if (done) break;
  }
  ADD_FAILURE() << top << " was never placed";
  return 0;
}

struct KillPoint {
  const char* what;
  int steps;                 // steps of the install before the kill, counted from its start,
  bool fromPlacing = false;  // or from the step that moves the lesson into place (0: that one)
};

class KillDuringUnpack : public ContentTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KillDuringUnpack, RestartReachesACleanRow) {
  // The app had finished the download and moved it to the zip path, then was killed.
  writeZip(served("korvane/zir04/olum/f1.zip"), lessonPackage("f1", 12));
  fs::create_directories(contentRoot("olum"));
  fs::copy_file(served("korvane/zir04/olum/f1.zip"), contentRoot("olum/f1.zip"));
  const KillPoint& point = GetParam();
  const int steps = point.fromPlacing ? stepsToPlace(contentRoot("olum/f1.zip"), "f1") + point.steps : point.steps;
  std::string why;
  ASSERT_TRUE(killChildAfter(contentRoot("olum/f1.zip"), contentRoot("olum"), "f1", steps, why)) << why;
  const bool placed = point.fromPlacing && point.steps >= 0;

  // The restart: the start-up packages are in place, the main menu's step sweeps.
  fs::create_directories(contentRoot("tashvigh"));
  fs::create_directories(contentRoot("tizer"));
  serve();
  makeApp();
  enter("maina");
  content->startup().mainMenuStep();
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
  enter("PLANET5");
  EXPECT_EQ(fs::exists(contentRoot("olum/f1")), placed);
  if (fs::exists(contentRoot("olum/f1"))) {
    // Either no presence path or a complete lesson, and then its zip is of no more use.
    EXPECT_FALSE(shown("dl_411"));
    EXPECT_EQ(treeOf(contentRoot("olum/f1")).size(), 12u);
    EXPECT_FALSE(fs::exists(contentRoot("olum/f1.zip"))) << "the zip of a lesson in place was swept";
    return;
  }
  ASSERT_TRUE(shown("dl_411")) << "the row is Missing";
  tap("dl_411");
  settle();
  EXPECT_FALSE(shown("dl_411"));
  EXPECT_FALSE(shown("prog_411"));
  EXPECT_EQ(treeOf(contentRoot("olum/f1")).size(), 12u);
  EXPECT_FALSE(fs::exists(contentRoot("olum/f1.zip"))) << "the leftover was replaced and deleted";
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Content, KillDuringUnpack,
                         ::testing::Values(KillPoint{"after_opening", 1}, KillPoint{"after_two_entries", 3},
                                           KillPoint{"midway", 8}, KillPoint{"every_entry_written", -1, true},
                                           KillPoint{"placed_not_cleaned", 0, true}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(ContentTest, KilledStartupUnpackIsResumedAtTheRestart) {
  fs::create_directories(contentRoot());
  fs::copy_file(fs::path(KAHKESHAN_SAMPLE_CONTENT) / "korvane/zir04/tashvigh.zip", contentRoot("tashvigh.zip"));
  std::string why;
  ASSERT_TRUE(killChildAfter(contentRoot("tashvigh.zip"), contentRoot(), "tashvigh", 6, why)) << why;
  EXPECT_FALSE(fs::exists(contentRoot("tashvigh")));
  serveSample("/korvane/zir04/tizer.zip");
  serve();
  makeApp();
  enter("maina");
  content->startup().mainMenuStep();
  settle();
  EXPECT_EQ(content->field("contentReady"), std::optional<std::string>("true"));
  EXPECT_EQ(treeOf(contentRoot("tashvigh")).size(), 19u);
  EXPECT_EQ(logCount("The file is written."), 1) << "only tizer was fetched; tashvigh was resumed";
  EXPECT_EQ(leftovers(storage()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kh::test
