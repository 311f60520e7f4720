// ZipReader on real archives: listing, folder and link entries, unpacking in chunks and
// to files, and the failures a bad download can produce (truncation, corrupt data).
#include "platform/zip_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;
using kh::ZipEntry;
using kh::ZipReader;
using kh::test::TempDir;
using kh::test::ZipSpec;

namespace {

// Makes repeatable text of the letters a to z. Index 0 gives 'a', 1 gives 'h' (7), and 13 gives
// (91 + 1) % 26 = 14, 'o'. The i / 13 term shifts the sequence as it goes, so the text repeats
// after 338 characters: varied enough to show misplaced chunks, yet regular enough for deflate to
// shrink it.
std::string pattern(std::size_t n) {
  std::string s;
  s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
  return s;
}

// A failed open is recorded here but does not stop the test, so callers assert on the result
// before they dereference it.
std::optional<ZipReader> openOk(const fs::path& path) {
  std::string error;
  auto reader = ZipReader::open(path.string(), error);
  EXPECT_TRUE(reader.has_value()) << "open " << path << ": " << error;
  return reader;
}

// Collects the chunks in the order they arrive. On failure it still returns what had been
// received, next to the recorded error.
std::string unpackAll(ZipReader& reader, const ZipEntry& e) {
  std::string out, error;
  EXPECT_TRUE(reader.unpack(e, [&](const char* d, std::size_t n) { out.append(d, n); return true; },
                            error))
      << e.name << ": " << error;
  return out;
}

}  // namespace

// The names are written out of alphabetical order, so a reader that sorted them would fail. The
// third field of a spec asks for storing without compression, used here on an empty file.
TEST(ZipReaderList, EntriesComeInArchiveOrderWithKindsAndSizes) {
  TempDir dir("zip");
  const std::string big = pattern(200000);
  ASSERT_TRUE(kh::test::writeZip(dir / "a.zip", {{"b.txt", "bee"},
                                                  {"f2/", ""},
                                                  {"f2/o_f2_a1.kmv", big},
                                                  {"a.txt", "", true},
                                                  {"f2/sub/", ""}}));
  auto reader = openOk(dir / "a.zip");
  ASSERT_TRUE(reader);
  const auto& es = reader->entries();
  ASSERT_EQ(es.size(), 5u);
  const std::vector<std::string> names = {"b.txt", "f2/", "f2/o_f2_a1.kmv", "a.txt", "f2/sub/"};
  const std::vector<bool> dirs = {false, true, false, false, true};
  for (std::size_t i = 0; i < es.size(); ++i) {
    // The index must equal the position in the list.
    EXPECT_EQ(es[i].index, i);
    EXPECT_EQ(es[i].name, names[i]);
    EXPECT_EQ(es[i].isDirectory, dirs[i]) << names[i];
    EXPECT_FALSE(es[i].isSymlink) << names[i];
  }
  EXPECT_EQ(es[0].size, 3u);
  EXPECT_EQ(es[2].size, big.size());
  EXPECT_LT(es[2].compressedSize, es[2].size) << "deflated entry should be smaller";
  EXPECT_EQ(es[3].size, 0u);
  EXPECT_EQ(unpackAll(*reader, es[2]), big);
  EXPECT_EQ(unpackAll(*reader, es[3]), "");
}

// The -D option leaves folder entries out, so the archive lists just the two files. Nothing in it
// announces f3/deep, and unpackToFile has to create the parent folders by itself.
TEST(ZipReaderList, ArchiveWithoutFolderEntriesStillUnpacksIntoSubfolders) {
  TempDir dir("zip");
  fs::create_directories(dir / "src/f3/deep");
  kh::test::writeWhole(dir / "src/f3/deep/x.kmv", "deep file");
  kh::test::writeWhole(dir / "src/f3/y.kmv", "top file");
  ASSERT_EQ(kh::test::run("cd '" + (dir / "src").string() + "' && zip -q -r -D ../nodirs.zip f3"), 0);
  auto reader = openOk(dir / "nodirs.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 2u);
  for (const auto& e : reader->entries()) {
    EXPECT_FALSE(e.isDirectory) << e.name;
    std::string error;
    EXPECT_TRUE(reader->unpackToFile(e, (dir / "out" / e.name).string(), error)) << error;
  }
  EXPECT_EQ(kh::test::readWhole(dir / "out/f3/deep/x.kmv"), "deep file");
  EXPECT_EQ(kh::test::readWhole(dir / "out/f3/y.kmv"), "top file");
}

TEST(ZipReaderList, StreamedArchiveWithDataDescriptorsOpens) {
  // "zip -" writes sizes after the data, which a consistency check must accept.
  TempDir dir("zip");
  ASSERT_EQ(kh::test::run("printf 'streamed bytes' | zip -q - - > '" + (dir / "s.zip").string() + "'"), 0);
  auto reader = openOk(dir / "s.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 1u);
  EXPECT_EQ(unpackAll(*reader, reader->entries()[0]), "streamed bytes");
}

TEST(ZipReaderList, SymbolicLinkEntryIsReportedAndNotWritten) {
  TempDir dir("zip");
  fs::create_directories(dir / "src");
  kh::test::writeWhole(dir / "src/real.txt", "real");
  // With --symlinks, zip stores the link itself and not the file it points to. The order on the
  // command line puts real.txt at entry 0 and the link at entry 1.
  fs::create_symlink("/etc/passwd", dir / "src/link");
  ASSERT_EQ(kh::test::run("cd '" + (dir / "src").string() + "' && zip -q --symlinks ../l.zip real.txt link"), 0);
  auto reader = openOk(dir / "l.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 2u);
  EXPECT_FALSE(reader->entries()[0].isSymlink);
  EXPECT_TRUE(reader->entries()[1].isSymlink);
  EXPECT_FALSE(reader->entries()[1].isDirectory);
  std::string error;
  EXPECT_FALSE(reader->unpackToFile(reader->entries()[1], (dir / "out/link").string(), error));
  // symlink_status looks at the link itself; a plain exists on the path would follow it and answer
  // for its target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out/link")));
  EXPECT_FALSE(fs::exists(dir / "out/link.part"));
}

TEST(ZipReaderOpen, BadFilesAreErrorsNotCrashes) {
  TempDir dir("zip");
  std::string good;
  {
    ASSERT_TRUE(kh::test::writeZip(dir / "good.zip", {{"f1/", ""}, {"f1/a.kmv", pattern(50000)}}));
    good = kh::test::readWhole(dir / "good.zip");
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  // An archive is read from the record at its end, so each cut removes something needed: without
  // its last byte that 22-byte record is incomplete, and the first 40 bytes hold the folder's
  // 30-byte header and 3-byte name but no directory.
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"not a zip", "<html>404 Not Found</html>"},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"cut before the last byte", good.substr(0, good.size() - 1)},
      {"only the local header", good.substr(0, 40)},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / "bad.zip";
    kh::test::writeWhole(p, c.bytes);
    std::string error;
    auto reader = ZipReader::open(p.string(), error);
    EXPECT_FALSE(reader.has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_FALSE(ZipReader::open((dir / "missing.zip").string(), error).has_value());
  EXPECT_NE(error.find("missing.zip"), std::string::npos) << error;
  // Cleared so that the last check sees a message from the folder case and not the one left by the
  // missing file.
  error.clear();
  EXPECT_FALSE(ZipReader::open(dir.path().string(), error).has_value()) << "a folder is no archive";
  EXPECT_FALSE(error.empty());
}

TEST(ZipReaderOpen, ArchiveWithoutEntriesOpensEmpty) {
  // Only the end-of-directory record: valid, with nothing in it.
  TempDir dir("zip");
  // The 4 signature bytes and 18 zero bytes make the 22 bytes of the record's fixed part; the
  // zeros state no entries, an empty directory and no comment.
  kh::test::writeWhole(dir / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  auto reader = openOk(dir / "empty.zip");
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->entries().empty());
}

TEST(ZipReaderUnpack, StreamsInChunksAndStopsWhenTheSinkRefuses) {
  TempDir dir("zip");
  const std::string body = pattern(1000);
  ASSERT_TRUE(kh::test::writeZip(dir / "c.zip", {{"m.kmv", body}}));
  auto reader = openOk(dir / "c.zip");
  ASSERT_TRUE(reader);
  const ZipEntry& e = reader->entries()[0];

  std::string got, error;
  std::size_t calls = 0;
  // The last argument caps the chunk size. 1000 / 64 is 15 in whole numbers, so at least 15 calls
  // are expected below; full chunks would take 16, the last with 40 bytes.
  ASSERT_TRUE(reader->unpack(e, [&](const char* d, std::size_t n) {
    EXPECT_LE(n, 64u);
    ++calls;
    got.append(d, n);
    return true;
  }, error, 64)) << error;
  EXPECT_EQ(got, body);
  EXPECT_GE(calls, body.size() / 64);

  std::size_t seen = 0;
  // With chunks of 100 the first call brings seen to 100 and goes on; the second brings it to 200,
  // which is not below 200, so the sink refuses. Data already passed on is not taken back: the
  // sink has seen 200 bytes of a failed unpack. The same entry can be read again after the full
  // pass above.
  EXPECT_FALSE(reader->unpack(e, [&](const char*, std::size_t n) { seen += n; return seen < 200; },
                              error, 100));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(seen, 200u) << "reading stops at the refusing call";

  // An entry from a different archive (or made up) is refused, not read out of range.
  ZipEntry madeUp = e;
  // The archive has one entry, so 0 is the only valid index.
  madeUp.index = 99;
  EXPECT_FALSE(reader->unpack(madeUp, [](const char*, std::size_t) { return true; }, error));
}

TEST(ZipReaderUnpack, CorruptDataFailsAndLeavesNoFileBehind) {
  TempDir dir("zip");
  const std::string body = pattern(30000);
  // Both ways of storing are tried because they fail differently. Changed bytes in a stored entry
  // still have the right length, so only the checksum can reveal them, while deflated data may
  // already break during decompression.
  for (bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "deflated");
    const fs::path p = dir / "corrupt.zip";
    ASSERT_TRUE(kh::test::writeZip(p, {{"f2/", ""}, {"f2/o_f2_i1.kmv", body, store}}));
    std::string bytes = kh::test::readWhole(p);
    // The second local header starts after the folder entry's; its data follows the
    // 30-byte header and the name.
    const std::string name = "f2/o_f2_i1.kmv";
    // The search starts at 30 to skip the first local header. The first match is the name in the
    // second local header, since the central directory, which repeats the name, comes after the
    // data.
    const auto at = bytes.find(name, 30);
    ASSERT_NE(at, std::string::npos);
    const std::size_t data = at + name.size();
    // Ten bytes are changed, 100 bytes past the name. XOR with a nonzero value changes each of
    // them, and the headers stay intact, so the archive must still open and the fault shows only
    // while unpacking.
    for (std::size_t i = data + 100; i < data + 110; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    kh::test::writeWhole(p, bytes);

    auto reader = openOk(p);
    ASSERT_TRUE(reader);
    fs::create_directories(dir / "out/f2");
    // An earlier file is put at the target, so the test can tell a failed unpack that leaves it
    // alone from one that truncates or removes it.
    kh::test::writeWhole(dir / "out/f2/o_f2_i1.kmv", "older copy");
    std::string error;
    EXPECT_FALSE(reader->unpackToFile(reader->entries()[1], (dir / "out/f2/o_f2_i1.kmv").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir / "out/f2/o_f2_i1.kmv.part"));
    EXPECT_EQ(kh::test::readWhole(dir / "out/f2/o_f2_i1.kmv"), "older copy")
        << "a failed unpack must not touch the file already in place";
  }
}

TEST(ZipReaderUnpack, ToFileReplacesCreatesParentsAndRefusesFolders) {
  TempDir dir("zip");
  ASSERT_TRUE(kh::test::writeZip(dir / "r.zip", {{"f1/", ""}, {"f1/a.kmv", "new bytes"}}));
  auto reader = openOk(dir / "r.zip");
  ASSERT_TRUE(reader);
  std::string error;
  const fs::path target = dir / "root/olum/f1/a.kmv";
  ASSERT_TRUE(reader->unpackToFile(reader->entries()[1], target.string(), error)) << error;
  EXPECT_EQ(kh::test::readWhole(target), "new bytes");
  // The older text is longer than the 9 new bytes, so writing over its start without replacing the
  // file would leave a tail behind.
  kh::test::writeWhole(target, "something older and longer");
  ASSERT_TRUE(reader->unpackToFile(reader->entries()[1], target.string(), error)) << error;
  EXPECT_EQ(kh::test::readWhole(target), "new bytes");
  EXPECT_FALSE(fs::exists(target.string() + ".part"));

  // Entry 0 is the folder f1/, which must yield neither a file nor a leftover .part file.
  EXPECT_FALSE(reader->unpackToFile(reader->entries()[0], (dir / "root/dirfile").string(), error));
  EXPECT_FALSE(fs::exists(dir / "root/dirfile"));
  EXPECT_FALSE(fs::exists(dir / "root/dirfile.part"));

  // A target that cannot be written (its parent is a file) is an error value.
  EXPECT_FALSE(reader->unpackToFile(reader->entries()[1], (target / "x").string(), error));
}

TEST(ZipEntryNames, UnsafeNamesAreRefused) {
  struct Case {
    std::string name;
    bool safe;
  };
  // A ".." is refused only as a whole path component, so "a..b/c.." and "..." pass, while "f1/.."
  // fails even though it stays inside the root. Also refused are an empty name, a leading slash, a
  // backslash anywhere, a drive prefix and an embedded zero byte. The explicit length 6 keeps that
  // zero byte; without it the string would end at "f1/a" and count as safe.
  const std::vector<Case> cases = {
      {"f1/", true},
      {"f1/o_f1_a1.kmv", true},
      {"sh_f10_a1.kmv", true},
      {"tashvigh/t19.kmv", true},
      {"a..b/c..", true},
      {"./f1/x", true},
      {"...", true},
      {"", false},
      {"..", false},
      {"../evil", false},
      {"f1/../../evil", false},
      {"f1/..", false},
      {"f1/../", false},
      {"/tmp/x", false},
      {"/", false},
      {"sub\\..\\..\\x", false},
      {"f1\\a.kmv", false},
      {"C:evil", false},
      {"c:/windows/x", false},
      {std::string("f1/a\0b", 6), false},
  };
  for (const auto& c : cases) EXPECT_EQ(kh::isSafeEntryName(c.name), c.safe) << "'" << c.name << "'";
}

// Opening an archive does not filter names, so a caller has to pass each one through
// isSafeEntryName before building a path from it.
TEST(ZipEntryNames, ArchiveKeepsHostileNamesAsStored) {
  // libzip hands such names back unchanged, which is why the check above exists.
  TempDir dir("zip");
  const std::vector<std::string> hostile = {"../evil", "/tmp/x", "sub\\..\\..\\x", "f1/../../y"};
  std::vector<ZipSpec> specs;
  for (const auto& n : hostile) specs.push_back({n, "bad"});
  // Added last, so that back() below finds the one acceptable name.
  specs.push_back({"ok.kmv", "fine"});
  ASSERT_TRUE(kh::test::writeZip(dir / "h.zip", specs));
  auto reader = openOk(dir / "h.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), hostile.size() + 1);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    EXPECT_EQ(reader->entries()[i].name, hostile[i]);
    EXPECT_FALSE(kh::isSafeEntryName(reader->entries()[i].name)) << hostile[i];
  }
  EXPECT_TRUE(kh::isSafeEntryName(reader->entries().back().name));
}

TEST(ZipReaderOpen, DamagedArchivesNeverCrashAndNeverOverrunStatedSizes) {
  // Deterministic byte damage anywhere in a small archive (headers, names, data,
  // central directory): each result either fails cleanly or reads within bounds.
  TempDir dir("zip");
  ASSERT_TRUE(kh::test::writeZip(dir / "base.zip", {{"f1/", ""},
                                                     {"f1/a.kmv", pattern(3000)},
                                                     {"f1/b.kmv", "short", true},
                                                     {"c.kmv", pattern(700)}}));
  const std::string base = kh::test::readWhole(dir / "base.zip");
  // The fixed seed makes the 300 rounds the same on every run, so a reported round number can be
  // reproduced. The shift by 8 drops the low bits, which repeat after short periods in this kind
  // of generator.
  std::uint32_t state = 12345;
  auto next = [&state] { state = state * 1103515245u + 12345u; return state >> 8; };
  int opened = 0, failedUnpacks = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = base;
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = next() % bytes.size();
      // The mask runs from 1 to 255 and is never 0, so each hit changes its byte, though a second
      // hit on the same place can undo the first.
      bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + next() % 255));
    }
    const fs::path p = dir / "damaged.zip";
    kh::test::writeWhole(p, bytes);
    std::string error;
    auto reader = ZipReader::open(p.string(), error);
    // Refusing to open is an acceptable outcome as long as there is a message.
    if (!reader) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++opened;
    for (const auto& e : reader->entries()) {
      if (e.isDirectory) continue;
      std::uint64_t got = 0;
      if (!reader->unpack(e, [&](const char*, std::size_t n) { got += n; return true; }, error, 512))
        ++failedUnpacks;
      // Checked whether or not the unpack succeeded. The sink accepts everything, so the reader
      // itself has to stop at the size the entry states, even when that size is among the damaged
      // bytes.
      EXPECT_LE(got, e.size) << "round " << round << " entry " << e.name;
    }
  }
  // Both outcomes occur, so the damage reaches the data as well as the structure.
  EXPECT_GT(opened, 0);
  EXPECT_GT(failedUnpacks, 0);
}
