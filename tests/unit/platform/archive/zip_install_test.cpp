// The staged install on real archives and real folders: hostile and broken archives
// against the caps and name checks (nothing may land outside the target, nothing of a
// refused package inside it), replacing an installed lesson, running in slices, taking
// everything back on cancel, a full disk, and kills followed by a sweep and a new install.
#include "platform/archive/zip_install.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <thread>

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
using kh::test::ZipEntryInput;

namespace {

// Makes repeatable lowercase text that deflates well, in contrast to randomBytes. With seed 0,
// index 0 gives a, index 1 gives h and index 13 gives o (91 + 1 = 92, which leaves 14). The text
// repeats after 338 characters, and another seed shifts the letters.
std::string pattern(std::size_t n, int seed = 0) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13 + seed) % 26);
  return s;
}

// The trace lines a caller writes from the events.
std::string traceLine(const InstallEvent& e) {
  switch (e.kind) {
    case InstallEvent::Kind::directory:
      return "DIR  --->" + e.name;
    case InstallEvent::Kind::file:
      return "FILE --->" + e.name + " (" + std::to_string(e.ratePercent) + "%)";
    case InstallEvent::Kind::skipped:
      return "SKIP --->" + e.name + " (" + e.reason + ")";
    case InstallEvent::Kind::placed:
      return "PLACED " + e.name;
  }
  // Reached only for a kind outside the four cases, which then gives an empty line.
  return {};
}

// Turns names relative to the target into names relative to the temporary folder, so both trees
// can be compared as one set.
std::set<std::string> withPrefix(const std::string& prefix, const std::set<std::string>& names) {
  std::set<std::string> out;
  for (const auto& n : names) out.insert(prefix + n);
  return out;
}

// Looks at direct children alone. The error code keeps a missing folder from throwing; it simply
// gives an empty set.
std::set<std::string> stagingFolders(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  // Finding the prefix with rfind from position 0 is a starts-with test.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(kh::kStagingPrefix, 0) == 0) out.insert(it->path().filename());
  return out;
}

// ---- the table of hostile and broken archives -----------------------------------------

struct ArchiveCase {
  // Also used as the test's name, so it keeps to letters, digits and underscores.
  std::string name;
  // Builds root/pkg.zip (or not); root is the temporary folder holding zip and target.
  std::function<void(const fs::path& zip, const fs::path& root)> build;
  ZipFault fault;                   // none: the install succeeds
  std::uint64_t skipped = 0;        // on success
  // Zero means the number is not checked.
  std::uint64_t written = 0;        // on success, when set: folders and files written
  std::set<std::string> installed;  // on success: the tree below the target
  std::function<void(InstallOptions&)> tune = nullptr;
};

// gtest calls this to describe a parameter; without it a failure would print the raw bytes of the
// struct.
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }

// Fills in a row that must fail. The counts and the installed tree keep their defaults, because
// the failing branch of the test does not read them.
ArchiveCase refused(std::string name, std::function<void(const fs::path&, const fs::path&)> build, ZipFault fault,
                    std::function<void(InstallOptions&)> tune = nullptr) {
  ArchiveCase c;
  c.name = std::move(name);
  c.build = std::move(build);
  c.fault = fault;
  c.tune = std::move(tune);
  return c;
}

// ASSERT_TRUE returns from the function it stands in and needs a void one, which is why writing
// the archive has its own helper.
void zipOf(const fs::path& zip, const std::vector<ZipEntryInput>& entries) {
  ASSERT_TRUE(kh::test::writeZip(zip, entries));
}

// One hostile entry between two good ones.
ArchiveCase hostile(std::string name, std::vector<std::string> badNames) {
  // The install must succeed, skip as many entries as there are bad names and still unpack
  // f1/ok.kmv. Rows that need a special archive pass an empty list and then set build and the
  // expected values themselves.
  ArchiveCase c;
  c.name = std::move(name);
  const auto bad = badNames.size();
  c.build = [badNames](const fs::path& zip, const fs::path&) {
    std::vector<ZipEntryInput> entries = {{"f1/", ""}};
    // Bad entries carry a different text from the good one, so a bad entry that landed on
    // f1/ok.kmv would show in its contents.
    for (const auto& n : badNames) entries.push_back({n, "escaped"});
    entries.push_back({"f1/ok.kmv", "fine"});
    zipOf(zip, entries);
  };
  c.fault = ZipFault::none;
  c.skipped = bad;
  c.installed = {"f1/", "f1/ok.kmv"};
  return c;
}

// An archive whose entry f1/m.kmv (300000 bytes) declares another size.
void lyingArchive(const fs::path& zip, std::uint32_t declared) {
  zipOf(zip, {{"f1/", ""}, {"f1/m.kmv", pattern(300000)}});
  std::string bytes = kh::test::readWhole(zip);
  // A zip states an entry's size in its local header and again in the central directory. Both must
  // be patched, or the archive would contradict itself instead of lying consistently.
  ASSERT_EQ(kh::test::patchDeclaredSize(bytes, "f1/m.kmv", declared), 2);
  kh::test::writeWhole(zip, bytes);
}

std::vector<ArchiveCase> archiveCases() {
  std::vector<ArchiveCase> cases;
  // 20 MiB of zeros deflate to about 20 KB.
  cases.push_back(refused(
      "bomb_alone",
      [](const fs::path& z, const fs::path&) {
        // 20u << 20 is 20971520 bytes, so about 20 KB packed makes a ratio near 1000 to 1.
        zipOf(z, {{"f1/bomb.kmv", std::string(20u << 20, '\0')}});
      },
      ZipFault::ratioTooHigh));
  cases.push_back(refused(
      "bomb_among_honest_files",
      [](const fs::path& z, const fs::path&) {
        // The random picture hardly compresses and hides the bomb in the average: 21271520 bytes
        // from about 320000 is roughly 66 to 1 for the whole archive, far below the bomb's own
        // ratio.
        zipOf(z, {{"f1/", ""},
                  {"f1/pic.png", kh::test::randomBytes(300000, 4)},
                  {"f1/bomb.kmv", std::string(20u << 20, '\0')}});
      },
      ZipFault::ratioTooHigh));
  // The entry really holds 300000 bytes. Declared as 1000 it runs past its stated size; declared
  // as 400000, in the next row, it ends 100000 bytes early.
  cases.push_back(refused(
      "declares_less_than_it_holds", [](const fs::path& z, const fs::path&) { lyingArchive(z, 1000); },
      ZipFault::longerThanDeclared));
  cases.push_back(refused(
      "declares_more_than_it_holds", [](const fs::path& z, const fs::path&) { lyingArchive(z, 400000); },
      ZipFault::shorterThanDeclared));
  cases.push_back(refused(
      "hundred_thousand_entries",
      [](const fs::path& z, const fs::path&) {
        std::vector<ZipEntryInput> entries;
        entries.reserve(100000);
        // The third value stores the entry without compression, which keeps building this many
        // one-byte files cheap.
        for (int i = 0; i < 100000; ++i) entries.push_back({"f1/" + std::to_string(i), "x", true});
        zipOf(z, entries);
      },
      ZipFault::tooManyEntries));
  cases.push_back(refused(
      "more_than_the_total_cap",
      [](const fs::path& z, const fs::path&) {
        // Each file fits below the cap of 1048576 bytes, but together they make 1200000. Random
        // bytes keep the compression ratio out of it.
        zipOf(z, {{"f1/a.kmv", kh::test::randomBytes(600000, 5)}, {"f1/b.kmv", kh::test::randomBytes(600000, 6)}});
      },
      ZipFault::tooLarge, [](InstallOptions& o) { o.limits.maxTotalBytes = 1u << 20; }));

  // The last name, f1/../x, would still end up inside the target; a .. part is enough to have the
  // entry skipped.
  cases.push_back(hostile("dot_dot", {"../evil", "f1/../../evil2", "..", "f1/../x"}));
  // On Linux a backslash is an ordinary character in a name, yet f1\x.kmv is skipped too, although
  // it does not climb.
  cases.push_back(hostile("backslash", {"..\\evil", "sub\\..\\..\\evil3", "f1\\x.kmv"}));
  // C:evil has no separator after the colon, so a check for C:/ alone would miss it.
  cases.push_back(hostile("drive_letter", {"C:/evil", "C:evil", "d:\\evil"}));
  // The start-up sweep acts on staging folders at any depth of the content tree.
  cases.push_back(hostile(
      "reserved_name", {".staging-pkg.zip-AAAAAA/x", "./", "f1/.staging-f1.zip-AAAAAA/aside/x", "f1/sub/.staging-/y"}));
  // The loop gives f1 and 40 folders below it, 42 levels with the file. The second name is
  // shallow, but its last part is over 300 characters long, more than common file systems take.
  std::string deep = "f1";
  for (int i = 0; i < 40; ++i) deep += "/d";
  cases.push_back(hostile("nested_too_deeply", {deep + "/x.kmv", "f1/" + std::string(300, 'n') + ".kmv"}));
  // A lesson package brings its own top-level item and nothing else.
  ArchiveCase others = hostile("other_top_level_items", {"f2/o_f2_a1.kmv", "sh_olum1.kmv", "F1/case.kmv"});
  // F1/case.kmv is among the bad names because the required item is matched with its case: F1 is
  // not f1.
  others.tune = [](InstallOptions& o) {
    o.requiredTopLevel = {"f1"};
    o.onlyRequiredTopLevel = true;
  };
  cases.push_back(others);
  // Names that come to the same place as an earlier entry: the first one stays.
  ArchiveCase same = hostile("colliding_names", {});
  same.build = [](const fs::path& z, const fs::path&) {
    // Ten entries: the first folder and file are written, and the two later spellings of the
    // folder count as written too, which makes 4. The four other spellings of the file, the file's
    // name used as a folder and the entry below it make the 6 skipped.
    zipOf(z, {{"f1/", ""},
              {"f1/ok.kmv", "fine"},
              {"f1/./ok.kmv", "second"},
              {"f1//ok.kmv", "third"},
              {"./f1/ok.kmv", "fourth"},
              {"F1/OK.KMV", "fifth"},
              {"f1/ok.kmv/", ""},
              {"f1/ok.kmv/x", "inside"},
              {"f1/./", ""},
              {"F1/", ""}});
  };
  same.skipped = 6;
  same.written = 4;
  cases.push_back(same);
  ArchiveCase absolute = hostile("absolute", {});
  absolute.build = [](const fs::path& z, const fs::path& root) {
    // The first absolute name points into the temporary folder, outside the target, so the
    // comparison of the whole tree would reveal a file written there.
    zipOf(z, {{"f1/", ""}, {(root / "abs-escape").string(), "escaped"}, {"/f1/x", "escaped"}, {"f1/ok.kmv", "fine"}});
  };
  absolute.skipped = 2;
  cases.push_back(absolute);
  ArchiveCase nul = hostile("nul_byte", {});
  nul.build = [](const fs::path& z, const fs::path&) {
    // The bad entry comes before the good one. If its name were cut at the zero byte it would
    // become f1/ok.kmv and take the place, and the test would read escaped instead of fine.
    zipOf(z, {{"f1/", ""}, {"f1/ok.kmvXhidden", "escaped"}, {"f1/ok.kmv", "fine"}});
    std::string bytes = kh::test::readWhole(z);
    // Offset 9 is the X just after f1/ok.kmv. The name is patched in two places, the local header
    // and the central directory.
    ASSERT_EQ(kh::test::patchNameByte(bytes, "f1/ok.kmvXhidden", 9, '\0'), 2);
    kh::test::writeWhole(z, bytes);
  };
  nul.skipped = 1;
  cases.push_back(nul);
  // A link to the temporary folder, then a file "through" it: the link is skipped, so the
  // file lands in a real folder inside the target.
  ArchiveCase link = hostile("symbolic_link", {});
  link.build = [](const fs::path& z, const fs::path& root) {
    // The fourth value is the entry's Unix mode; S_IFLNK marks it as a link, with the link's
    // destination as its contents.
    zipOf(z, {{"f1/", ""}, {"ln", root.string(), false, S_IFLNK | 0777}, {"ln/evil", "inside"}, {"f1/ok.kmv", "fine"}});
  };
  link.skipped = 1;
  // ln/ is expected as a real folder, created as the missing parent of ln/evil.
  link.installed = {"f1/", "f1/ok.kmv", "ln/", "ln/evil"};
  cases.push_back(link);
  // libzip shows the name of a Unicode path field instead of the stored one; that shown
  // name is what is judged and written.
  ArchiveCase unicode = hostile("unicode_path_field", {});
  unicode.build = [](const fs::path& z, const fs::path&) {
    // The fifth value is the Unicode path. A harmless stored name thus turns into a climbing one
    // and is skipped, while cafe is written under its accented name in UTF-8.
    zipOf(z, {{"f1/", ""},
              {"f1/harmless.kmv", "escaped", false, 0, "../evil.kmv"},
              {"f1/cafe.kmv", "fine", false, 0, "f1/caf\xc3\xa9.kmv"},
              {"f1/ok.kmv", "fine"}});
  };
  unicode.skipped = 1;
  unicode.installed = {"f1/", "f1/caf\xc3\xa9.kmv", "f1/ok.kmv"};
  cases.push_back(unicode);
  cases.push_back(refused(
      "only_hostile_names",
      [](const fs::path& z, const fs::path&) {
        // With both names skipped nothing is left to install, which is reported like an archive
        // without entries.
        zipOf(z, {{"../a", "x"}, {"/b", "y"}});
      },
      ZipFault::noEntries));

  cases.push_back(refused(
      "truncated",
      [](const fs::path& z, const fs::path&) {
        zipOf(z, {{"f1/", ""}, {"f1/a.kmv", kh::test::randomBytes(80000, 7)}});
        const std::string bytes = kh::test::readWhole(z);
        // A zip's central directory stands at the end of the file, so keeping the first two thirds
        // loses it and the archive cannot be opened.
        kh::test::writeWhole(z, bytes.substr(0, bytes.size() * 2 / 3));
      },
      ZipFault::cannotOpen));
  cases.push_back(refused(
      "empty_archive",
      [](const fs::path& z, const fs::path&) {
        // An end record alone, 4 bytes of signature and 18 zero bytes, is a valid zip with no
        // entries. It opens, and is refused for having nothing in it.
        kh::test::writeWhole(z, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
      },
      ZipFault::noEntries));
  cases.push_back(refused(
      "not_a_zip", [](const fs::path& z, const fs::path&) { kh::test::writeWhole(z, "<html>502 Bad Gateway</html>"); },
      ZipFault::cannotOpen));
  cases.push_back(refused(
      "missing_file", [](const fs::path&, const fs::path&) {}, ZipFault::cannotOpen));
  cases.push_back(refused(
      "crc_error",
      [](const fs::path& z, const fs::path&) {
        // f1/b.kmv is stored uncompressed, so a changed byte does not upset the decompressor and
        // shows up only in the checksum. f1/a.kmv before it is intact, so the refusal must also
        // remove a file already unpacked.
        zipOf(z, {{"f1/", ""}, {"f1/a.kmv", pattern(40000)}, {"f1/b.kmv", pattern(40000, 3), true}});
        std::string bytes = kh::test::readWhole(z);
        // The first match is the name in the local header; adding its 8 characters reaches the
        // data and 500 goes well into it.
        const auto at = bytes.find("f1/b.kmv") + 8 + 500;  // inside the stored data
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        kh::test::writeWhole(z, bytes);
      },
      ZipFault::readFailed));
  cases.push_back(refused(
      "start_up_package_without_its_top_folder",
      [](const fs::path& z, const fs::path&) {
        zipOf(z, {{"other/", ""}, {"other/a.kmv", "x"}});
      },
      ZipFault::unexpectedLayout, [](InstallOptions& o) { o.requiredTopLevel = {"tizer"}; }));
  return cases;
}

class ArchiveTable : public ::testing::TestWithParam<ArchiveCase> {};

// Rows that succeed are compared with the expected tree and counts; rows that fail must leave the
// temporary folder as it was. Both branches look at the whole folder rather than the target alone,
// so a file that lands beside the target is found.
TEST_P(ArchiveTable, IsRefusedOrCappedWithAReasonAndWritesNothingOutsideTheTarget) {
  const ArchiveCase& c = GetParam();
  TempDir dir("inst");
  const fs::path zip = dir / "pkg.zip";
  const fs::path target = dir / "target";
  c.build(zip, dir.path());
  // Taken after the archive is built, so the zip itself belongs to the expected tree.
  const std::set<std::string> before = treeOf(dir.path());

  InstallOptions options;
  if (c.tune) c.tune(options);
  std::vector<std::string> trace;
  options.onEvent = [&](const InstallEvent& e) { trace.push_back(traceLine(e)); };
  ZipInstallJob job(zip, target, options);
  const InstallResult& r = job.run();

  if (c.fault == ZipFault::none) {
    ASSERT_TRUE(r.ok) << r.error.reason;
    EXPECT_EQ(r.skipped, c.skipped);
    // Folders, files and skipped entries together must account for the whole archive.
    EXPECT_EQ(r.written + r.skipped, r.entries);
    if (c.written) {
      EXPECT_EQ(r.written, c.written);
    }
    if (c.installed.count("f1/ok.kmv")) {
      EXPECT_EQ(kh::test::readWhole(target / "f1/ok.kmv"), "fine") << "the first entry of a name stays";
    }
    EXPECT_EQ(treeOf(target), c.installed);
    std::set<std::string> expected = before;
    // The target did not exist before, so its own name is expected as new.
    expected.insert("target/");
    for (const auto& n : withPrefix("target/", c.installed)) expected.insert(n);
    EXPECT_EQ(treeOf(dir.path()), expected) << "only the target may change";
    std::size_t skips = 0;
    // Each comparison adds 0 or 1. The number of skip events must match the number in the result,
    // so no entry is dropped without being reported.
    for (const auto& line : trace) skips += line.rfind("SKIP", 0) == 0;
    EXPECT_EQ(skips, c.skipped);
  } else {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.fault, c.fault) << r.error.reason;
    EXPECT_FALSE(r.error.reason.empty());
    EXPECT_TRUE(r.installed.empty());
    EXPECT_EQ(treeOf(dir.path()), before) << "a refused package leaves nothing, not even the target";
    // 1u << 20 is 1048576 bytes, a small part of the 20 MiB a bomb would unpack to.
    EXPECT_LE(r.bytesWritten, 1u << 20) << "caps stop before the bytes are written";
  }
  // Holds after a refusal as well: a failed job is finished and has no further steps to run.
  EXPECT_TRUE(job.done());
}

// The table is built when the tests are registered, but its archives are written by the build
// functions inside each test, so listing the tests does not create them.
INSTANTIATE_TEST_SUITE_P(Zip, ArchiveTable, ::testing::ValuesIn(archiveCases()),
                         [](const ::testing::TestParamInfo<ArchiveCase>& param) { return param.param.name; });

// ---- installs that succeed --------------------------------------------------------------

TEST(ZipInstall, UnpacksFoldersFilesAndMissingParentsAndReportsEachEntry) {
  TempDir dir("inst");
  // Half random and half repeating, so the reported compression rate lies clearly above zero.
  const std::string movie = kh::test::randomBytes(150000, 1) + pattern(150000);
  ASSERT_TRUE(kh::test::writeZip(dir / "f2.zip", {{"f2/", ""},
                                                  {"f2/o_f2_a1.kmv", movie},
                                                  {"f2/deep/er/x.kmv", "no folder entries above"},
                                                  {"../bad", "x"},
                                                  {"f2/empty/", ""}}));
  std::vector<std::string> trace;
  InstallOptions options;
  options.onEvent = [&](const InstallEvent& e) { trace.push_back(traceLine(e)); };
  ZipInstallJob job(dir / "f2.zip", dir / "olum", options);
  const InstallResult& r = job.run();
  ASSERT_TRUE(r.ok) << r.error.reason;
  EXPECT_EQ(r.installed, std::vector<std::string>{"f2"});
  EXPECT_EQ(r.entries, 5u);
  // f2/, the two files and f2/empty/ make 4. The folders deep and er are created as missing
  // parents and do not count, as they are not entries.
  EXPECT_EQ(r.written, 4u);
  EXPECT_EQ(r.skipped, 1u);
  // The second file's text is 23 characters long; the skipped entry adds nothing.
  EXPECT_EQ(r.bytesWritten, movie.size() + 23);
  EXPECT_EQ(kh::test::readWhole(dir / "olum/f2/o_f2_a1.kmv"), movie);
  EXPECT_EQ(kh::test::readWhole(dir / "olum/f2/deep/er/x.kmv"), "no folder entries above");
  EXPECT_TRUE(fs::is_directory(dir / "olum/f2/empty"));
  EXPECT_TRUE(stagingFolders(dir / "olum").empty());
  // Five entries and one placing. The PLACED line comes last, because the top-level item is moved
  // into the target once unpacking is complete.
  ASSERT_EQ(trace.size(), 6u);
  EXPECT_EQ(trace[0], "DIR  --->f2/");
  EXPECT_EQ(trace[1].rfind("FILE --->f2/o_f2_a1.kmv (", 0), 0u) << trace[1];
  EXPECT_NE(trace[1], "FILE --->f2/o_f2_a1.kmv (0%)") << "half the movie compresses";
  EXPECT_EQ(trace[2], "FILE --->f2/deep/er/x.kmv (0%)");
  EXPECT_EQ(trace[3], "SKIP --->../bad (name climbs out with ..)");
  EXPECT_EQ(trace[4], "DIR  --->f2/empty/");
  EXPECT_EQ(trace[5], "PLACED f2");
  // The zip is the caller's to delete.
  EXPECT_TRUE(fs::exists(dir / "f2.zip"));
}

TEST(ZipInstall, ArchiveFromTheZipToolWithoutFolderEntries) {
  TempDir dir("inst");
  fs::create_directories(dir / "src/f3/deep");
  kh::test::writeWhole(dir / "src/f3/deep/x.kmv", "deep file");
  kh::test::writeWhole(dir / "src/f3/y.kmv", "top file");
  // The -D option makes the zip tool leave out folder entries, so the installer has to derive f3
  // and f3/deep from the file names.
  ASSERT_EQ(kh::test::run("cd '" + (dir / "src").string() + "' && zip -q -r -D ../nodirs.zip f3"), 0);
  ZipInstallJob job(dir / "nodirs.zip", dir / "out");
  ASSERT_TRUE(job.run().ok) << job.result().error.reason;
  EXPECT_EQ(treeOf(dir / "out"), (std::set<std::string>{"f3/", "f3/deep/", "f3/deep/x.kmv", "f3/y.kmv"}));
  EXPECT_EQ(kh::test::readWhole(dir / "out/f3/deep/x.kmv"), "deep file");
}

// A lesson is replaced as a whole, not merged: gone.kmv must vanish with the old folder, while f3,
// which the package does not name, stays.
TEST(ZipInstall, ReplacesAnInstalledLessonAndLeavesTheRestAlone) {
  TempDir dir("inst");
  const fs::path target = dir / "olum";
  fs::create_directories(target / "f2");
  fs::create_directories(target / "f3");
  kh::test::writeWhole(target / "f2/o_f2_a1.kmv", "old movie");
  kh::test::writeWhole(target / "f2/gone.kmv", "only in the old lesson");
  kh::test::writeWhole(target / "f3/o_f3_a1.kmv", "another lesson");
  kh::test::writeWhole(target / "sh_olum1.kmv", "old poem");
  ASSERT_TRUE(kh::test::writeZip(dir / "p.zip", {{"f2/", ""},
                                                 {"f2/o_f2_a1.kmv", "new movie"},
                                                 {"f2/o_f2_i1.kmv", "new exercise"},
                                                 {"sh_olum1.kmv", "new poem"}}));
  ZipInstallJob job(dir / "p.zip", target);
  ASSERT_TRUE(job.run().ok) << job.result().error.reason;
  // Lists top-level items, whether folder or single file, rather than the entries below them.
  EXPECT_EQ(job.result().installed, (std::vector<std::string>{"f2", "sh_olum1.kmv"}));
  EXPECT_EQ(treeOf(target), (std::set<std::string>{"f2/", "f2/o_f2_a1.kmv", "f2/o_f2_i1.kmv", "f3/", "f3/o_f3_a1.kmv",
                                                   "sh_olum1.kmv"}));
  EXPECT_EQ(kh::test::readWhole(target / "f2/o_f2_a1.kmv"), "new movie");
  EXPECT_EQ(kh::test::readWhole(target / "sh_olum1.kmv"), "new poem");
  EXPECT_EQ(kh::test::readWhole(target / "f3/o_f3_a1.kmv"), "another lesson");

  // A folder where the package has a file, and a file where it has a folder.
  fs::remove_all(target);
  // Old and new item may differ in kind, so the replacement cannot rely on a plain rename over the
  // old name: rename refuses to put a file over a folder or a folder over a file.
  fs::create_directories(target / "sh_olum1.kmv");
  kh::test::writeWhole(target / "f2", "a file in the way");
  ZipInstallJob again(dir / "p.zip", target);
  ASSERT_TRUE(again.run().ok) << again.result().error.reason;
  EXPECT_EQ(treeOf(target), (std::set<std::string>{"f2/", "f2/o_f2_a1.kmv", "f2/o_f2_i1.kmv", "sh_olum1.kmv"}));
}

TEST(ZipInstall, NeverReplacesTheArchiveItIsReading) {
  TempDir dir("inst");
  const fs::path target = dir / "olum";
  fs::create_directories(target);
  // The archive lies in the target and holds an entry with its own file name. That entry is
  // skipped and the rest is installed.
  ASSERT_TRUE(kh::test::writeZip(target / "f2.zip", {{"f2.zip", "not the archive"}, {"f2/a.kmv", "a"}}));
  const std::string archive = kh::test::readWhole(target / "f2.zip");
  ZipInstallJob job(target / "f2.zip", target);
  ASSERT_TRUE(job.run().ok) << job.result().error.reason;
  EXPECT_EQ(job.result().skipped, 1u);
  EXPECT_EQ(kh::test::readWhole(target / "f2.zip"), archive);
  EXPECT_EQ(kh::test::readWhole(target / "f2/a.kmv"), "a");
}

TEST(ZipInstall, RunsInSlicesOnAnyThreadWithTheSameResult) {
  TempDir dir("inst");
  std::vector<ZipEntryInput> entries = {{"f4/", ""}};
  for (int i = 0; i < 8; ++i)
    entries.push_back(
        {"f4/m" + std::to_string(i) + ".kmv", kh::test::randomBytes(130000, static_cast<std::uint32_t>(i))});
  ASSERT_TRUE(kh::test::writeZip(dir / "f4.zip", entries));

  // Byte budget: about 64 KiB a step, so many steps, each bounded.
  ZipInstallJob sliced(dir / "f4.zip", dir / "a");
  // The loop counts the steps that return false; starting at 1 adds the final step, which returns
  // true.
  int steps = 1;
  while (!sliced.step({64 * 1024, std::nullopt})) ++steps;
  ASSERT_TRUE(sliced.result().ok) << sliced.result().error.reason;
  // Eight files of 130000 bytes are 1040000 bytes, and at 65536 a step that is at least 15 after
  // rounding down.
  EXPECT_GE(steps, static_cast<int>(8 * 130000 / (64 * 1024)));

  // A deadline already past still makes progress: one operation a step.
  ZipInstallJob late(dir / "f4.zip", dir / "b");
  int lateSteps = 1;
  while (!late.step({UINT64_MAX, std::chrono::steady_clock::now()})) ++lateSteps;
  ASSERT_TRUE(late.result().ok) << late.result().error.reason;
  // With no byte limit in force the past deadline alone ends each step, and single operations must
  // be smaller than the 64 KiB slices.
  EXPECT_GT(lateSteps, steps);

  // On a worker thread, to the end.
  ZipInstallJob worker(dir / "f4.zip", dir / "c");
  // The join comes before the result is read, so the worker has finished with the job by then.
  std::thread([&] { worker.run(); }).join();
  ASSERT_TRUE(worker.result().ok) << worker.result().error.reason;

  EXPECT_EQ(treeOf(dir / "a"), treeOf(dir / "b"));
  EXPECT_EQ(treeOf(dir / "a"), treeOf(dir / "c"));
  for (int i = 0; i < 8; ++i) {
    const std::string n = "f4/m" + std::to_string(i) + ".kmv";
    // The offset of one passes over the folder entry f4/ at the front of the list.
    EXPECT_EQ(kh::test::readWhole(dir / "a" / n), entries[static_cast<std::size_t>(i) + 1].contents) << n;
    EXPECT_EQ(kh::test::readWhole(dir / "c" / n), entries[static_cast<std::size_t>(i) + 1].contents) << n;
  }

  // A job dropped half way leaves nothing.
  {
    ZipInstallJob dropped(dir / "f4.zip", dir / "d");
    // Five steps cover about 327680 of the 1040000 bytes, so the job cannot be finished yet.
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(dropped.step({64 * 1024, std::nullopt}));
    EXPECT_TRUE(fs::is_directory(dropped.stagingFolder()));
  }
  // The job also created the target folder, and its destructor has to take that away together with
  // the staging folder.
  EXPECT_FALSE(fs::exists(dir / "d"));
}

// Items are placed in the order a, f2, new.kmv, sh.kmv. Stopping at the first, at one that had no
// old version and at the last shows that a cancel undoes all the moves so far, even when none is
// left to make.
TEST(ZipInstall, CancelDuringTheMovesPutsTheOldItemsBack) {
  TempDir dir("inst");
  const fs::path target = dir / "qoran";
  fs::create_directories(target / "a");
  fs::create_directories(target / "f2");
  kh::test::writeWhole(target / "a/old.kmv", "old a");
  kh::test::writeWhole(target / "f2/old.kmv", "old f2");
  kh::test::writeWhole(target / "sh.kmv", "old sh");
  // Taken before p.zip is written, which is why that name is erased from the later tree before
  // comparing.
  const std::set<std::string> before = treeOf(dir.path());
  ASSERT_TRUE(kh::test::writeZip(
      dir / "p.zip",
      {{"a/new.kmv", "new a"}, {"f2/new.kmv", "new f2"}, {"new.kmv", "new top file"}, {"sh.kmv", "new sh"}}));
  for (const std::string stopAt : {"a", "new.kmv", "sh.kmv"}) {
    SCOPED_TRACE("cancelled after placing " + stopAt);
    InstallOptions options;
    // The callback is part of the options and must exist before the job does, so it reaches the
    // job through a pointer set afterwards, before run.
    ZipInstallJob* self = nullptr;
    std::vector<std::string> placed;
    options.onEvent = [&](const InstallEvent& e) {
      if (e.kind != InstallEvent::Kind::placed) return;
      placed.push_back(e.name);
      if (e.name == stopAt) self->cancel();
    };
    ZipInstallJob job(dir / "p.zip", target, options);
    self = &job;
    const InstallResult& r = job.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.fault, ZipFault::cancelled) << r.error.reason;
    // No further item may be placed once cancel was called from inside the event.
    EXPECT_EQ(placed.back(), stopAt);
    std::set<std::string> now = treeOf(dir.path());
    now.erase("p.zip");
    EXPECT_EQ(now, before);
    // Equal trees prove equal names only; old and new sh.kmv have the same name, so the contents
    // are read as well.
    EXPECT_EQ(kh::test::readWhole(target / "a/old.kmv"), "old a");
    EXPECT_EQ(kh::test::readWhole(target / "f2/old.kmv"), "old f2");
    EXPECT_EQ(kh::test::readWhole(target / "sh.kmv"), "old sh");
  }
}

// ---- full disk and kills, in child processes --------------------------------------------

TEST(ZipInstall, FullDiskFailsCleanlyAndKeepsTheOldLesson) {
  TempDir dir("inst");
  const fs::path target = dir / "olum";
  fs::create_directories(target / "f2");
  kh::test::writeWhole(target / "f2/o_f2_a1.kmv", "old movie");
  // The first movie, 100000 bytes, fits below the limit of 262144 and is written; the second,
  // 900000 bytes, fails part of the way through, with staging already in use.
  ASSERT_TRUE(kh::test::writeZip(dir / "f2.zip", {{"f2/", ""},
                                                  {"f2/o_f2_i1.kmv", kh::test::randomBytes(100000, 2)},
                                                  {"f2/o_f2_a1.kmv", kh::test::randomBytes(900000, 1)}}));
  const std::set<std::string> before = treeOf(dir.path());
  // Files beyond 256 KiB fail with EFBIG, as writes on a full disk fail with ENOSPC.
  auto child = kh::test::runInChild([&](int out) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process and, with the hard value lowered too, cannot be raised
    // again, hence the child. SIGXFSZ is ignored beforehand because its default action would end
    // the child instead of letting the write return an error.
    rlimit limit{256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ZipInstallJob job(dir / "f2.zip", target);
    const InstallResult& r = job.run();
    // The child's result travels to the parent as text, fault and reason divided by a bar, since
    // its memory is separate.
    const std::string report = std::string(r.ok ? "ok" : kh::toString(r.error.fault)) + "|" + r.error.reason;
    (void)!::write(out, report.data(), report.size());
  });
  ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
  EXPECT_EQ(child.output.substr(0, child.output.find('|')), "write failed") << child.output;
  EXPECT_NE(child.output.find("o_f2_a1.kmv"), std::string::npos) << child.output;
  EXPECT_EQ(treeOf(dir.path()), before) << "no staging left, the old lesson untouched";
  EXPECT_EQ(kh::test::readWhole(target / "f2/o_f2_a1.kmv"), "old movie");
}

// Installs run in a child that reports a chosen point with k and then hangs until it is killed, so
// no destructor can clean up. Afterwards the parent sweeps and installs again, as a restarted
// program would.
class KilledInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(src / "f7");
    for (int i = 0; i < 12; ++i) {
      // Odd numbers get random bytes and even ones repeating text, so both poorly and well
      // compressed entries are in the package.
      const std::string bytes =
          i % 2 ? kh::test::randomBytes(200000, static_cast<std::uint32_t>(i)) : pattern(200000, i);
      kh::test::writeWhole(src / "f7" / ("m" + std::to_string(i) + ".kmv"), bytes);
    }
    kh::test::writeWhole(src / "sh_f7_a1.kmv", kh::test::randomBytes(50000, 99));
    ASSERT_EQ(kh::test::run("cd '" + src.string() + "' && zip -q -r ../p.zip f7 sh_f7_a1.kmv"), 0);
  }
  // Reinstalls after a restart: sweep, then the whole install again.
  void restartAndInstall(int expectRemoved) {
    // The sweep starts one level above the target and must find the staging folder further down.
    const kh::SweepResult swept = kh::sweepStaging(dir.path());
    EXPECT_EQ(swept.removed, expectRemoved);
    EXPECT_TRUE(swept.errors.empty());
    EXPECT_TRUE(stagingFolders(target).empty());
    ZipInstallJob job(dir / "p.zip", target);
    ASSERT_TRUE(job.run().ok) << job.result().error.reason;
    EXPECT_EQ(treeOf(target), treeOf(src));
    for (const auto& rel : treeOf(src)) {
      if (rel.back() != '/') {
        EXPECT_EQ(kh::test::readWhole(target / rel), kh::test::readWhole(src / rel)) << rel;
      }
    }
  }
  TempDir dir{"kill"};
  // Members are initialised in the order they are declared, so dir has to stand before the two
  // paths made from it.
  fs::path src = dir / "src";
  fs::path target = dir / "content";
};

TEST_F(KilledInstall, DuringUnpackLeavesOnlyStagingThenRestartCompletes) {
  fs::create_directories(target);
  auto child = kh::test::startChild([&](int out) {
    ZipInstallJob job(dir / "p.zip", target);
    for (int steps = 1; !job.step({64 * 1024, std::nullopt}); ++steps) {
      // The message goes out before the child hangs, so the parent cannot kill it ahead of the
      // tenth step.
      if (steps == 10) {
        (void)!::write(out, "k", 1);
        for (;;) ::pause();  // killed here, with an entry half written
      }
    }
  });
  ASSERT_EQ(kh::test::readUntil(child, 'k'), "k");
  EXPECT_TRUE(WIFSIGNALED(kh::test::killChild(child)));
  // Only the staging folder: no top-level item of the package is in the target.
  const auto left = treeOf(target);
  // An empty target would let the loop below pass without checking anything.
  ASSERT_FALSE(left.empty());
  for (const auto& rel : left) EXPECT_EQ(rel.rfind(kh::kStagingPrefix, 0), 0u) << rel;
  EXPECT_EQ(stagingFolders(target).size(), 1u);
  restartAndInstall(1);
}

// Killed in the event for the first placed item, when one of two items is new. A top-level item
// must be entirely old or entirely new at that moment, with no mixture inside it.
TEST_F(KilledInstall, BetweenMovesLeavesCompleteItemsThenRestartCompletes) {
  fs::create_directories(target / "f7");
  kh::test::writeWhole(target / "f7/m0.kmv", "old");
  kh::test::writeWhole(target / "f7/old_only.kmv", "old");
  kh::test::writeWhole(target / "sh_f7_a1.kmv", "old poem");
  auto child = kh::test::startChild([&](int out) {
    InstallOptions options;
    options.onEvent = [out](const InstallEvent& e) {
      // The hang is at the first placing, so the move of sh_f7_a1.kmv is not reached.
      if (e.kind == InstallEvent::Kind::placed) {
        (void)!::write(out, "k", 1);
        for (;;) ::pause();
      }
    };
    ZipInstallJob job(dir / "p.zip", target, options);
    job.run();
  });
  ASSERT_EQ(kh::test::readUntil(child, 'k'), "k");
  EXPECT_TRUE(WIFSIGNALED(kh::test::killChild(child)));
  // f7 is placed first and is the complete new folder; the poem is still the old one.
  std::set<std::string> lesson;
  for (const auto& rel : treeOf(target / "f7")) lesson.insert(rel);
  // The old folder held old_only.kmv, so equal trees also show that its files were not mixed into
  // the new one.
  EXPECT_EQ(lesson, treeOf(src / "f7"));
  EXPECT_EQ(kh::test::readWhole(target / "sh_f7_a1.kmv"), "old poem");
  restartAndInstall(1);
}

// Three leftovers at different depths stand for three moments of a kill. An old item goes back
// only where its name in the target is free; the new version in tree/ is discarded in either case.
TEST(StagingSweep, PutsBackWhatWasMovedAsideAndRemovesEveryLeftover) {
  TempDir dir("sweep");
  const fs::path root = dir / "zir04";
  // Killed between moving the old f2 aside and moving the new one in.
  fs::create_directories(root / "olum/.staging-f2.zip-abc123/aside/f2");
  fs::create_directories(root / "olum/.staging-f2.zip-abc123/tree/f2");
  kh::test::writeWhole(root / "olum/.staging-f2.zip-abc123/aside/f2/old.kmv", "old lesson");
  kh::test::writeWhole(root / "olum/.staging-f2.zip-abc123/tree/f2/new.kmv", "new lesson");
  // Killed after the new tizer was in place: the old one is garbage.
  fs::create_directories(root / ".staging-tizer.zip-XYZ789/aside/tizer");
  // The name tizer is taken by the new folder, so the copy in aside/ is not put back.
  fs::create_directories(root / "tizer");
  kh::test::writeWhole(root / "tizer/new.kmv", "new");
  // Killed while unpacking, two levels down.
  fs::create_directories(root / "olum/sher/.staging-sh.zip-000000/tree");
  // A link to a folder elsewhere is not followed.
  fs::create_directories(dir / "elsewhere/.staging-keep-111111");
  // The folder behind the link has a name the sweep would otherwise remove, so its survival shows
  // that the link was not entered.
  fs::create_directory_symlink(dir / "elsewhere", root / "link");

  const kh::SweepResult r = kh::sweepStaging(root);
  // The three are the staging folders of f2, tizer and sh; only f2 counts as restored.
  EXPECT_EQ(r.removed, 3);
  EXPECT_EQ(r.restored, 1);
  EXPECT_TRUE(r.errors.empty());
  // The link itself stays in place, and f2 holds the old file, not the new one that was waiting in
  // tree/.
  EXPECT_EQ(treeOf(root), (std::set<std::string>{"link", "olum/", "olum/f2/", "olum/f2/old.kmv", "olum/sher/", "tizer/",
                                                 "tizer/new.kmv"}));
  EXPECT_TRUE(fs::exists(dir / "elsewhere/.staging-keep-111111"));
  // A content folder that does not exist yet is an ordinary case at first start and gives an empty
  // result.
  EXPECT_EQ(kh::sweepStaging(dir / "missing").removed, 0);
}

}  // namespace
