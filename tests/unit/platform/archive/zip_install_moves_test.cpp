// The placing moves of the staged install where the file system gets in the way: no hard
// links (FAT and exFAT cards; link() fails through the installer's own seam, as there), a
// take-back that fails, and symbolic links put into the staging tree or the target while
// the install runs. Whatever happens, the old items survive (at once, or after the start-up
// sweep) and nothing outside the target is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/archive/zip_install.h"
#include "support/temp_dir.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;
using kh::InstallEvent;
using kh::InstallOptions;
using kh::InstallResult;
using kh::ZipFault;
using kh::ZipInstallJob;
using kh::test::TempDir;
using kh::test::treeOf;
using Move = kh::InstallOptions::Move;

namespace {

// A target holding an old lesson folder, an old single-movie file and another lesson, and
// a package that replaces the first two.
class Moves : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(target / "f2");
    fs::create_directories(target / "f3");
    kh::test::writeWhole(target / "f2/old.kmv", "old f2");
    kh::test::writeWhole(target / "f3/o_f3_a1.kmv", "another lesson");
    kh::test::writeWhole(target / "sh.kmv", "old sh");
    before = treeOf(target);
    ASSERT_TRUE(kh::test::writeZip(zip, {{"f2/new.kmv", "new f2"}, {"sh.kmv", "new sh"}}));
  }
  void expectOldItems() {
    EXPECT_EQ(treeOf(target), before);
    EXPECT_EQ(kh::test::readWhole(target / "f2/old.kmv"), "old f2");
    EXPECT_EQ(kh::test::readWhole(target / "sh.kmv"), "old sh");
  }
  static std::function<int(Move, const std::string&)> noHardLinks() {
    return [](Move m, const std::string&) { return m == Move::linkAside ? EPERM : 0; };
  }
  TempDir dir{"moves"};
  fs::path target = dir / "olum";
  fs::path zip = dir / "p.zip";
  std::set<std::string> before;
};

struct LinkCase {
  const char* name;
  bool hardLinks;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class WithAndWithoutHardLinks : public Moves, public ::testing::WithParamInterface<LinkCase> {
 protected:
  InstallOptions options() {
    InstallOptions o;
    if (!GetParam().hardLinks) o.failMove = noHardLinks();
    return o;
  }
};

TEST_P(WithAndWithoutHardLinks, ReplacesFilesAndFoldersAndLeavesNoStaging) {
  ZipInstallJob job(zip, target, options());
  ASSERT_TRUE(job.run().ok) << job.result().error.reason;
  EXPECT_EQ(treeOf(target), (std::set<std::string>{"f2/", "f2/new.kmv", "f3/", "f3/o_f3_a1.kmv", "sh.kmv"}));
  EXPECT_EQ(kh::test::readWhole(target / "sh.kmv"), "new sh");
}

TEST_P(WithAndWithoutHardLinks, CancelAfterEachMovePutsTheOldItemsBack) {
  for (const std::string stopAt : {"f2", "sh.kmv"}) {
    SCOPED_TRACE("cancelled after placing " + stopAt);
    InstallOptions o = options();
    ZipInstallJob* self = nullptr;
    o.onEvent = [&](const InstallEvent& e) {
      if (e.kind == InstallEvent::Kind::placed && e.name == stopAt) self->cancel();
    };
    ZipInstallJob job(zip, target, o);
    self = &job;
    const InstallResult& r = job.run();
    EXPECT_EQ(r.error.fault, ZipFault::cancelled) << r.error.reason;
    expectOldItems();
  }
}

// Killed between moving the old file aside and moving the new one in: the name is empty
// until the sweep at the next start puts the old file back.
TEST_P(WithAndWithoutHardLinks, KillBetweenTheMovesOfAFileIsMendedByTheSweep) {
  auto child = kh::test::startChild([&](int out) {
    InstallOptions o = options();
    auto real = o.failMove;
    o.failMove = [out, real](Move m, const std::string& name) {
      if (m == Move::renameIn && name == "sh.kmv") {
        (void)!::write(out, "k", 1);
        for (;;) ::pause();
      }
      return real ? real(m, name) : 0;
    };
    ZipInstallJob job(zip, target, o);
    job.run();
  });
  ASSERT_EQ(kh::test::readUntil(child, 'k'), "k");
  EXPECT_TRUE(WIFSIGNALED(kh::test::killChild(child)));
  EXPECT_EQ(kh::test::readWhole(target / "f2/new.kmv"), "new f2") << "f2 was placed before the kill";
  // With hard links the old file is still in place; without them it waits in aside/.
  EXPECT_EQ(fs::exists(target / "sh.kmv"), GetParam().hardLinks);
  const kh::SweepResult swept = kh::sweepStaging(target);
  EXPECT_EQ(swept.removed, 1);
  EXPECT_EQ(swept.restored, GetParam().hardLinks ? 0 : 1);
  EXPECT_EQ(kh::test::readWhole(target / "sh.kmv"), "old sh");
}

INSTANTIATE_TEST_SUITE_P(Zip, WithAndWithoutHardLinks,
                         ::testing::Values(LinkCase{"hard_links", true}, LinkCase{"no_hard_links", false}),
                         [](const ::testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

// A take-back that fails keeps the staging folder, with the only copy of the old item in
// its aside/ folder, for the sweep to put back; it is never deleted with the staging.
TEST_F(Moves, FailedTakeBackKeepsTheOldItemForTheSweep) {
  struct Case {
    const char* what;
    std::string item;
    bool hardLinks;
  };
  for (const Case& c : {Case{"a folder", "f2", true}, Case{"a file without hard links", "sh.kmv", false}}) {
    SCOPED_TRACE(c.what);
    InstallOptions o;
    int takeBacks = 0;
    o.failMove = [&](Move m, const std::string& name) {
      if (m == Move::linkAside && !c.hardLinks) return EPERM;
      // The second move of a take-back puts the old item back: it fails.
      if (m == Move::takeBack && name == c.item && ++takeBacks == 2) return EIO;
      return 0;
    };
    ZipInstallJob* self = nullptr;
    o.onEvent = [&](const InstallEvent& e) {
      if (e.kind == InstallEvent::Kind::placed && e.name == "sh.kmv") self->cancel();
    };
    ZipInstallJob job(zip, target, o);
    self = &job;
    const InstallResult& r = job.run();
    EXPECT_EQ(r.error.fault, ZipFault::cancelled);
    EXPECT_NE(r.error.reason.find("cannot take back " + c.item), std::string::npos) << r.error.reason;
    EXPECT_NE(r.error.reason.find("kept for the start-up sweep"), std::string::npos) << r.error.reason;
    EXPECT_FALSE(fs::exists(target / c.item));
    EXPECT_TRUE(fs::exists(job.stagingFolder() / "aside" / c.item));
    const kh::SweepResult swept = kh::sweepStaging(target);
    EXPECT_EQ(swept.removed, 1);
    EXPECT_EQ(swept.restored, 1);
    expectOldItems();
  }
}

// A put-back that fails at the sweep keeps the staging folder with what is still aside (the
// only copy of the old item), and the next sweep puts it back.
TEST_F(Moves, APutBackThatFailsIsTriedAgainByTheNextSweep) {
  const std::set<std::string> cases[] = {{"f2"}, {"sh.kmv"}, {"f2", "sh.kmv"}};
  const fs::path staging = target / ".staging-p.zip-abc123";
  for (const std::set<std::string>& failing : cases) {
    SCOPED_TRACE("failing: " + *failing.begin() + (failing.size() > 1 ? " and more" : ""));
    // Killed after moving both old items aside, before the new ones went in.
    fs::create_directories(staging / "aside");
    fs::create_directories(staging / "tree");
    for (const char* name : {"f2", "sh.kmv"}) fs::rename(target / name, staging / "aside" / name);
    const kh::SweepResult first = kh::sweepStaging(target, 4, [&](Move m, const std::string& name) {
      return m == Move::putBack && failing.count(name) ? EIO : 0;
    });
    EXPECT_EQ(first.removed, 0);
    EXPECT_EQ(first.restored, static_cast<int>(2 - failing.size()));
    std::string errors;
    for (const std::string& e : first.errors) errors += e + "\n";
    for (const std::string& name : failing) {
      EXPECT_NE(errors.find("cannot put back " + (target / name).string()), std::string::npos) << errors;
      EXPECT_TRUE(fs::exists(staging / "aside" / name)) << name;
      EXPECT_FALSE(fs::exists(target / name)) << name;
    }
    EXPECT_NE(errors.find(staging.string() + " kept for the next sweep"), std::string::npos) << errors;

    const kh::SweepResult second = kh::sweepStaging(target);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(second.restored, static_cast<int>(failing.size()));
    EXPECT_TRUE(second.errors.empty());
    expectOldItems();
  }
}

// Links put in the way while the install runs are refused, never followed.
TEST_F(Moves, LinksInTheTreeOrTheTargetAreNeverFollowed) {
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  kh::test::writeWhole(outside / "keep.kmv", "outside");
  const auto outsideBefore = treeOf(outside);
  ASSERT_TRUE(kh::test::writeZip(dir / "q.zip", {{"f4/a.kmv", "a"}, {"f5/b.kmv", "b"}, {"f4/c.kmv", "c"}}));
  struct Case {
    const char* what;
    // Runs at each event; a link is put somewhere in the job's way.
    std::function<void(const InstallEvent&, const fs::path& staging)> meddle;
    bool installs;
  };
  const Case cases[] = {
      {"a folder of the tree swapped for a link while entries are written",
       [&](const InstallEvent& e, const fs::path& staging) {
         if (e.name != "f5/b.kmv") return;
         fs::rename(staging / "tree/f4", staging / "f4-moved");
         fs::create_directory_symlink(outside, staging / "tree/f4");
       },
       false},
      {"a top-level item of the tree swapped for a link before it is placed",
       [&](const InstallEvent& e, const fs::path& staging) {
         if (e.name != "f4/c.kmv") return;
         fs::remove_all(staging / "tree/f5");
         fs::create_directory_symlink(outside, staging / "tree/f5");
       },
       false},
      {"a link in the target under the name of an item",
       [&](const InstallEvent& e, const fs::path&) {
         if (e.name == "f4/a.kmv") fs::create_directory_symlink(outside, target / "f4");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target / "f4");
    fs::remove_all(target / "f5");
    InstallOptions o;
    ZipInstallJob* self = nullptr;
    o.onEvent = [&](const InstallEvent& e) { c.meddle(e, self->stagingFolder()); };
    ZipInstallJob job(dir / "q.zip", target, o);
    self = &job;
    const InstallResult& r = job.run();
    EXPECT_EQ(r.ok, c.installs) << r.error.reason;
    EXPECT_EQ(treeOf(outside), outsideBefore);
    EXPECT_EQ(kh::test::readWhole(outside / "keep.kmv"), "outside");
    if (c.installs) {
      EXPECT_FALSE(fs::is_symlink(target / "f4"));
      EXPECT_EQ(kh::test::readWhole(target / "f4/c.kmv"), "c");
    } else {
      EXPECT_FALSE(fs::exists(target / "f4"));
      EXPECT_FALSE(fs::exists(job.stagingFolder()));
    }
  }
}

}  // namespace
