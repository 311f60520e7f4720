// ZipReader on real archives: listing, folder and link entries, unpacking in chunks, the
// caps checked on open, directories that lie about sizes, and the failures a bad download
// can produce (truncation, corrupt data).
#include "platform/archive/zip_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;
using kh::ZipEntry;
using kh::ZipError;
using kh::ZipFault;
using kh::ZipLimits;
using kh::ZipReader;
using kh::test::TempDir;
using kh::test::ZipEntryInput;

namespace {

// The step of 7 walks all 26 letters, and i / 13 shifts the walk every 13 characters: index 1
// gives 'h', index 13 gives 'o' where the plain step would give 'n'. The text repeats after 338
// characters, so deflate shrinks it a lot, and the same n gives the same bytes on each run.
std::string pattern(std::size_t n) {
  std::string s;
  s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
  return s;
}

// A failed open is recorded with EXPECT and comes back as an empty optional, because ASSERT cannot
// be used in a function that returns a value. Callers must therefore ASSERT_TRUE the result before
// dereferencing it.
std::optional<ZipReader> openOk(const fs::path& path, const ZipLimits& limits = {}) {
  ZipError error;
  auto reader = ZipReader::open(path.string(), error, limits);
  EXPECT_TRUE(reader.has_value()) << "open " << path << ": " << error.reason;
  return reader;
}

// Gathers an entry by appending each chunk in the order the sink gets it, with the default chunk
// size. On failure the test is marked failed and the bytes gathered so far are still returned, so
// a following comparison reports as well.
std::string unpackAll(ZipReader& reader, std::uint64_t index) {
  std::string out;
  ZipError error;
  EXPECT_TRUE(reader.unpack(
      index,
      [&](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
      },
      error))
      << index << ": " << error.reason;
  return out;
}

}  // namespace

TEST(ZipReaderList, EntriesComeInArchiveOrderWithKindsAndSizes) {
  TempDir dir("zip");
  const std::string big = pattern(200000);
  // The optional third field asks for the entry to be stored rather than deflated. The order here
  // is not alphabetical and mixes files with folders, so a reader that sorted or grouped entries
  // would fail the index checks below.
  ASSERT_TRUE(kh::test::writeZip(
      dir / "a.zip", {{"b.txt", "bee"}, {"f2/", ""}, {"f2/o_f2_a1.kmv", big}, {"a.txt", "", true}, {"f2/sub/", ""}}));
  auto reader = openOk(dir / "a.zip");
  ASSERT_TRUE(reader);
  const auto& es = reader->entries();
  ASSERT_EQ(es.size(), 5u);
  const std::vector<std::string> names = {"b.txt", "f2/", "f2/o_f2_a1.kmv", "a.txt", "f2/sub/"};
  const std::vector<bool> dirs = {false, true, false, false, true};
  for (std::size_t i = 0; i < es.size(); ++i) {
    EXPECT_EQ(es[i].index, i);
    EXPECT_EQ(es[i].name, names[i]);
    EXPECT_EQ(es[i].isDirectory, dirs[i]) << names[i];
    EXPECT_FALSE(es[i].isSymlink) << names[i];
    EXPECT_EQ(es[i].refusal, ZipFault::none) << names[i];
  }
  EXPECT_EQ(es[0].size, 3u);
  EXPECT_EQ(es[2].size, big.size());
  EXPECT_LT(es[2].compressedSize, es[2].size) << "deflated entry should be smaller";
  EXPECT_GT(es[2].ratePercent(), 50);
  // An empty entry has no size to take a percentage of, so it must report 0.
  EXPECT_EQ(es[3].ratePercent(), 0);
  // The folders and the empty file add nothing: 3 + 200000 = 200003.
  EXPECT_EQ(reader->totalSize(), 3u + big.size());
  EXPECT_EQ(unpackAll(*reader, 2), big);
  EXPECT_EQ(unpackAll(*reader, 3), "");

  // Folders have no bytes, and an index the archive does not have is refused.
  ZipError error;
  // The sink accepts everything, so a false result here can only come from the reader's own check
  // of the entry.
  EXPECT_FALSE(reader->unpack(
      1, [](const char*, std::size_t) { return true; }, error));
  EXPECT_EQ(error.fault, ZipFault::notAFile);
  EXPECT_FALSE(reader->unpack(
      99, [](const char*, std::size_t) { return true; }, error));
  EXPECT_EQ(error.fault, ZipFault::noSuchEntry);
}

TEST(ZipReaderList, StreamedArchiveWithDataDescriptorsOpens) {
  // "zip -" writes sizes after the data, which a consistency check must accept.
  TempDir dir("zip");
  // The first dash sends the archive to standard output and the second takes the content from
  // standard input. The status tested is that of zip, the last command in the pipe.
  ASSERT_EQ(kh::test::run("printf 'streamed bytes' | zip -q - - > '" + (dir / "s.zip").string() + "'"), 0);
  auto reader = openOk(dir / "s.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 1u);
  EXPECT_EQ(unpackAll(*reader, 0), "streamed bytes");
}

TEST(ZipReaderList, SymbolicLinkEntryIsRefused) {
  TempDir dir("zip");
  fs::create_directories(dir / "src");
  kh::test::writeWhole(dir / "src/real.txt", "real");
  fs::create_symlink("/etc/passwd", dir / "src/link");
  // With --symlinks the link itself is stored instead of the file it points to. Running inside src
  // keeps the names free of folders, and the argument order puts real.txt at index 0 and link at
  // index 1.
  ASSERT_EQ(kh::test::run("cd '" + (dir / "src").string() + "' && zip -q --symlinks ../l.zip real.txt link"), 0);
  auto reader = openOk(dir / "l.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 2u);
  EXPECT_FALSE(reader->entries()[0].isSymlink);
  EXPECT_TRUE(reader->entries()[1].isSymlink);
  EXPECT_FALSE(reader->entries()[1].isDirectory);
  EXPECT_EQ(reader->entries()[1].refusal, ZipFault::symbolicLink);
  // The sink sets this flag and returns true, so the refusal cannot be mistaken for a sink
  // failure, and the flag shows that not even the link's target text was handed out.
  bool called = false;
  ZipError error;
  EXPECT_FALSE(reader->unpack(
      1, [&](const char*, std::size_t) { return called = true; }, error));
  EXPECT_EQ(error.fault, ZipFault::symbolicLink);
  EXPECT_FALSE(called);
}

TEST(ZipReaderOpen, BadFilesAreErrorsNotCrashes) {
  TempDir dir("zip");
  ASSERT_TRUE(kh::test::writeZip(dir / "good.zip", {{"f1/", ""}, {"f1/a.kmv", pattern(50000)}}));
  const std::string good = kh::test::readWhole(dir / "good.zip");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A zip is located from the end record at its tail, so all three cuts lose or shorten it, even
  // the one that drops a single byte. The 40-byte case keeps little more than the folder's 30-byte
  // header and its three-letter name.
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
    ZipError error;
    auto reader = ZipReader::open(p.string(), error);
    EXPECT_FALSE(reader.has_value()) << c.what;
    EXPECT_EQ(error.fault, ZipFault::cannotOpen) << c.what;
    // The reason must name the file, so that a message shown on its own still tells which archive
    // failed.
    EXPECT_NE(error.reason.find("bad.zip"), std::string::npos) << c.what << ": " << error.reason;
  }
  ZipError error;
  EXPECT_FALSE(ZipReader::open((dir / "missing.zip").string(), error).has_value());
  EXPECT_NE(error.reason.find("missing.zip"), std::string::npos) << error.reason;
  // Cleared so that the fault checked next comes from this call and is not left over from the
  // missing file.
  error = {};
  EXPECT_FALSE(ZipReader::open(dir.path().string(), error).has_value()) << "a folder is no archive";
  EXPECT_EQ(error.fault, ZipFault::cannotOpen);
  // A pipe is refused at once; opening it must not wait for a writer.
  ASSERT_EQ(::mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
  error = {};
  EXPECT_FALSE(ZipReader::open((dir / "pipe.zip").string(), error).has_value()) << "a pipe is no archive";
  EXPECT_EQ(error.fault, ZipFault::cannotOpen);
}

TEST(ZipReaderOpen, ArchiveWithoutEntriesOpensEmpty) {
  // Only the end-of-directory record: valid, with nothing in it.
  TempDir dir("zip");
  // The signature of 4 bytes plus 18 zero bytes makes the full 22-byte end record, with zero
  // entries, zero directory size and no archive comment.
  kh::test::writeWhole(dir / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  auto reader = openOk(dir / "empty.zip");
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->entries().empty());
}

TEST(ZipReaderOpen, CapsAreCheckedAgainstTheDirectory) {
  TempDir dir("zip");
  // 20 MiB of zeros deflates at close to 1000 to 1, near the most the format can reach.
  const std::string zeros(20u << 20, '\0');
  struct Case {
    const char* what;
    std::vector<ZipEntryInput> entries;
    ZipLimits limits;
    ZipFault atOpen;    // none: opens
    ZipFault onEntry0;  // the refusal of the first entry when it opens
  };
  ZipLimits small;
  // 1 MiB is 1048576 bytes: either 700000-byte entry below fits alone, but their sum of 1400000
  // does not.
  small.maxTotalBytes = 1u << 20;
  ZipLimits few;
  // The folder counts too: three files and "c/" make four entries against a cap of three.
  few.maxEntries = 3;
  std::vector<ZipEntryInput> eightMiB;  // each under the floor, together far beyond the ratio
  for (int i = 0; i < 8; ++i) eightMiB.push_back({"z" + std::to_string(i), zeros.substr(0, 1u << 20)});
  // The ratio is judged for the whole archive and for single entries. Alone, the bomb sinks the
  // archive. Beside 300000 random bytes, which do not shrink, the overall ratio falls to about 66
  // to 1, so the archive opens and only the bomb entry is refused.
  const std::vector<Case> cases = {
      {"a bomb alone", {{"f1/bomb.kmv", zeros}}, {}, ZipFault::ratioTooHigh, ZipFault::none},
      {"a bomb among honest files",
       {{"f1/bomb.kmv", zeros}, {"f1/pic.png", kh::test::randomBytes(300000, 9)}},
       {},
       ZipFault::none,
       ZipFault::ratioTooHigh},
      {"many small zero entries", eightMiB, {}, ZipFault::ratioTooHigh, ZipFault::none},
      {"more than the declared total",
       {{"a", kh::test::randomBytes(700000, 1)}, {"b", kh::test::randomBytes(700000, 2)}},
       small,
       ZipFault::tooLarge,
       ZipFault::none},
      {"more entries than allowed",
       {{"a", "1"}, {"b", "2"}, {"c/", ""}, {"d", "4"}},
       few,
       ZipFault::tooManyEntries,
       ZipFault::none},
      // Real content: pictures and compressed sounds, uncompressed sound, markup.
      {"pictures, sounds and text",
       {{"f1/pic.png", kh::test::randomBytes(3u << 20, 3)},
        {"f1/voice.wav", kh::test::toneBytes(4u << 20)},
        {"f1/page.json", pattern(900000)}},
       {},
       ZipFault::none,
       ZipFault::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = dir / "caps.zip";
    ASSERT_TRUE(kh::test::writeZip(p, c.entries));
    ZipError error;
    auto reader = ZipReader::open(p.string(), error, c.limits);
    // The error object is new for each case, so this also checks that a successful open leaves the
    // fault at none.
    EXPECT_EQ(error.fault, c.atOpen) << error.reason;
    EXPECT_EQ(reader.has_value(), c.atOpen == ZipFault::none);
    if (c.atOpen != ZipFault::none) {
      EXPECT_FALSE(error.reason.empty());
      // There is no reader to look into when the open was meant to fail.
      continue;
    }
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->entries()[0].refusal, c.onEntry0) << reader->entries()[0].refusalReason;
    if (c.onEntry0 != ZipFault::none) {
      // Counts what reaches the sink, to show that the refusal comes before any data is inflated
      // into it.
      std::uint64_t seen = 0;
      EXPECT_FALSE(reader->unpack(
          0,
          [&](const char*, std::size_t n) {
            seen += n;
            return true;
          },
          error));
      EXPECT_EQ(error.fault, c.onEntry0);
      EXPECT_EQ(seen, 0u) << "a refused entry yields nothing";
    }
  }
}

TEST(ZipReaderOpen, Zip64DirectoryIsReadBackWhenTheCapAllowsThatManyEntries) {
  // Over 65535 entries libzip writes the zip64 end records; the stored names are found
  // through them, a hidden NUL included.
  TempDir dir("zip");
  std::vector<ZipEntryInput> entries;
  // Stored one-byte bodies keep 70000 entries cheap to write; only their number matters.
  for (int i = 0; i < 70000; ++i) entries.push_back({"f1/" + std::to_string(i), "x", true});
  entries.push_back({"f1/lastXname", "x", true});
  ASSERT_TRUE(kh::test::writeZip(dir / "big.zip", entries));
  std::string bytes = kh::test::readWhole(dir / "big.zip");
  // A zip holds each name twice, in the local header and in the central directory, hence 2. Offset
  // 7 is the X in "f1/lastXname", and swapping one byte for another leaves all offsets valid.
  ASSERT_EQ(kh::test::patchNameByte(bytes, "f1/lastXname", 7, '\0'), 2);
  kh::test::writeWhole(dir / "big.zip", bytes);
  ZipLimits wide;
  wide.maxEntries = 100000;
  auto reader = openOk(dir / "big.zip", wide);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 70001u);
  // The neighbour must stay accepted: if stored names were matched to entries one place off, the
  // NUL would be blamed on the wrong entry.
  EXPECT_EQ(reader->entries()[69999].refusal, ZipFault::none);
  EXPECT_EQ(reader->entries()[70000].refusal, ZipFault::unsafeName);
  ZipError error;
  // The same file with default limits, so the entry count is the only reason left to refuse it.
  EXPECT_FALSE(ZipReader::open((dir / "big.zip").string(), error).has_value());
  EXPECT_EQ(error.fault, ZipFault::tooManyEntries) << "the default cap is far lower";
}

TEST(ZipReaderUnpack, ADirectoryThatLiesAboutSizesNeverYieldsMoreThanItDeclares) {
  TempDir dir("zip");
  const std::string body = pattern(300000);
  struct Case {
    bool store;
    std::uint32_t declared;
    ZipFault fault;
  };
  // The body is 300000 bytes, so 1000 and 100000 understate it and 400000 overstates it. With
  // chunks of 4096, a limit of 1000 is passed within the first chunk, and 100000 within the 25th,
  // which would end at 102400; neither limit falls on a chunk edge.
  const std::vector<Case> cases = {
      {false, 100000, ZipFault::longerThanDeclared},  {false, 1000, ZipFault::longerThanDeclared},
      {false, 400000, ZipFault::shorterThanDeclared}, {true, 100000, ZipFault::longerThanDeclared},
      {true, 400000, ZipFault::readFailed},  // libzip finds the stored data ends early
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.store ? "stored" : "deflated") + " declaring " + std::to_string(c.declared));
    const fs::path p = dir / "lie.zip";
    ASSERT_TRUE(kh::test::writeZip(p, {{"f1/", ""}, {"f1/m.kmv", body, c.store}}));
    std::string bytes = kh::test::readWhole(p);
    // Both copies of the size, local and central, get the same false value, so the headers agree
    // with each other and the lie only shows once the data is read.
    ASSERT_EQ(kh::test::patchDeclaredSize(bytes, "f1/m.kmv", c.declared), 2);
    kh::test::writeWhole(p, bytes);
    auto reader = openOk(p);
    ASSERT_TRUE(reader);
    // The directory's claim is passed on as it stands; opening does not check it against the data.
    EXPECT_EQ(reader->entries()[1].size, c.declared);
    std::uint64_t seen = 0;
    ZipError error;
    EXPECT_FALSE(reader->unpack(
        1,
        [&](const char*, std::size_t n) {
          seen += n;
          return true;
        },
        error, 4096));
    EXPECT_EQ(error.fault, c.fault) << error.reason;
    // Holds for the failing cases too: bytes past the declared size must be held back from the
    // sink, not delivered and then reported.
    EXPECT_LE(seen, c.declared);
  }
}

TEST(ZipReaderUnpack, StreamsInChunksAndStopsWhenTheSinkRefuses) {
  TempDir dir("zip");
  const std::string body = pattern(1000);
  ASSERT_TRUE(kh::test::writeZip(dir / "c.zip", {{"m.kmv", body}}));
  auto reader = openOk(dir / "c.zip");
  ASSERT_TRUE(reader);

  std::string got;
  ZipError error;
  std::size_t calls = 0;
  ASSERT_TRUE(reader->unpack(
      0,
      [&](const char* d, std::size_t n) {
        EXPECT_LE(n, 64u);
        ++calls;
        got.append(d, n);
        return true;
      },
      error, 64))
      << error.reason;
  EXPECT_EQ(got, body);
  // 1000 / 64 rounds down to 15, a lower bound that leaves the exact split open. Together with the
  // limit of 64 per call it rules out delivery in one large piece.
  EXPECT_GE(calls, body.size() / 64);

  std::size_t seen = 0;
  // The same entry is unpacked a second time through the same reader, which must start again from
  // the first byte even though the earlier pass read to the end.
  EXPECT_FALSE(reader->unpack(
      0,
      [&](const char*, std::size_t n) {
        seen += n;
        return seen < 200;
      },
      error, 100));
  EXPECT_EQ(error.fault, ZipFault::sinkFailed);
  // With chunks of 100 the first call brings the count to 100 and is accepted, and the second
  // brings it to 200 and is refused. A third call would show as 300.
  EXPECT_EQ(seen, 200u) << "reading stops at the refusing call";
}

TEST(ZipReaderUnpack, CorruptDataFailsWithAReadError) {
  TempDir dir("zip");
  const std::string body = pattern(30000);
  // Stored data keeps its length when damaged, so only the checksum can reveal it; deflated data
  // can also break the decoder or change length.
  for (bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "deflated");
    const fs::path p = dir / "corrupt.zip";
    ASSERT_TRUE(kh::test::writeZip(p, {{"f2/", ""}, {"f2/o_f2_i1.kmv", body, store}}));
    std::string bytes = kh::test::readWhole(p);
    // The second local header starts after the folder entry's; its data follows the
    // 30-byte header and the name.
    const std::string name = "f2/o_f2_i1.kmv";
    // Searching from 30 skips the folder's fixed header. The first match is the local copy of the
    // name, since the central directory comes after all the data.
    const auto at = bytes.find(name, 30);
    ASSERT_NE(at, std::string::npos);
    const std::size_t data = at + name.size();
    // XOR with a nonzero value changes all ten bytes and keeps the file length, so the directory
    // still points to the right places and the archive opens.
    for (std::size_t i = data + 100; i < data + 110; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    kh::test::writeWhole(p, bytes);

    auto reader = openOk(p);
    ASSERT_TRUE(reader);
    ZipError error;
    std::uint64_t seen = 0;
    EXPECT_FALSE(reader->unpack(
        1,
        [&](const char*, std::size_t n) {
          seen += n;
          return true;
        },
        error));
    // Damaged deflated data may also inflate to another length, which is caught first.
    if (store) {
      EXPECT_EQ(error.fault, ZipFault::readFailed) << error.reason;
    } else {
      EXPECT_TRUE(error.fault == ZipFault::readFailed || error.fault == ZipFault::longerThanDeclared ||
                  error.fault == ZipFault::shorterThanDeclared)
          << error.reason;
    }
    // The bound allows the full length, because a checksum is only settled at the end of the data:
    // a sink may have received everything before the failure, and its caller must discard it.
    EXPECT_LE(seen, body.size());
  }
}

TEST(ZipEntryNames, UnsafeNamesAreRefused) {
  struct Case {
    // A std::string rather than a C string, since one case has a NUL inside.
    std::string name;
    bool safe;
  };
  // Only a whole path component of two dots is refused, so "a..b/c.." and "..." pass, while
  // "f1/.." fails although it would not leave the root. Backslashes and drive prefixes are refused
  // on every platform. The last case passes its length of 6 explicitly; without it the name would
  // end at the NUL and become the harmless "f1/a".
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

TEST(ZipEntryNames, HostileNamesComeBackAsStoredAndAreRefusedByTheReader) {
  // libzip hands such names back unchanged (a NUL as a space), which is why they are
  // judged here, from the stored bytes.
  TempDir dir("zip");
  // The N in the last name is a placeholder, turned into a NUL after writing. That name must stay
  // last, because the loop below treats the final index as the special case.
  const std::vector<std::string> hostile = {"../evil",    "/tmp/x", "sub\\..\\..\\x",
                                            "f1/../../y", "C:evil", "f1/aNb.kmv"};
  std::vector<ZipEntryInput> entries;
  for (const auto& n : hostile) entries.push_back({n, "bad"});
  entries.push_back({"ok.kmv", "fine"});
  ASSERT_TRUE(kh::test::writeZip(dir / "h.zip", entries));
  std::string bytes = kh::test::readWhole(dir / "h.zip");
  // Offset 4 is the N in "f1/aNb.kmv"; both stored copies of the name are changed.
  ASSERT_EQ(kh::test::patchNameByte(bytes, "f1/aNb.kmv", 4, '\0'), 2);
  kh::test::writeWhole(dir / "h.zip", bytes);

  auto reader = openOk(dir / "h.zip");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), hostile.size() + 1);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const ZipEntry& e = reader->entries()[i];
    if (i + 1 < hostile.size()) EXPECT_EQ(e.name, hostile[i]);
    else EXPECT_EQ(e.name, "f1/a b.kmv") << "libzip shows the NUL as a space";
    EXPECT_EQ(e.refusal, ZipFault::unsafeName) << e.name;
    ZipError error;
    EXPECT_FALSE(reader->unpack(
        i, [](const char*, std::size_t) { return true; }, error))
        << e.name;
    EXPECT_EQ(error.fault, ZipFault::unsafeName) << e.name;
  }
  // Refusal is decided per entry: six bad names do not stop the archive from opening or the good
  // file at index 6 from unpacking.
  EXPECT_EQ(reader->entries().back().refusal, ZipFault::none);
  EXPECT_EQ(unpackAll(*reader, hostile.size()), "fine");
}

TEST(ZipReaderOpen, DamagedArchivesNeverCrashAndNeverOverrunStatedSizes) {
  // Deterministic byte damage anywhere in a small archive (headers, names, data,
  // central directory): each result either fails cleanly or reads within bounds.
  TempDir dir("zip");
  ASSERT_TRUE(kh::test::writeZip(
      dir / "base.zip",
      {{"f1/", ""}, {"f1/a.kmv", pattern(3000)}, {"f1/b.kmv", "short", true}, {"c.kmv", pattern(700)}}));
  const std::string base = kh::test::readWhole(dir / "base.zip");
  // A fixed seed and wrapping 32-bit arithmetic give the same damage on each run and platform, so
  // a round number in a failure message is enough to reproduce it.
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps, so they are dropped before the
    // modulo operations use the value.
    return state >> 8;
  };
  int opened = 0, failedUnpacks = 0;
  for (int round = 0; round < 300; ++round) {
    // Each round starts from the intact archive, so damage does not pile up.
    std::string bytes = base;
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = next() % bytes.size();
      // The mask runs from 1 to 255, so a flip always alters its byte; only a second flip at the
      // same position could undo it.
      bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + next() % 255));
    }
    const fs::path p = dir / "damaged.zip";
    kh::test::writeWhole(p, bytes);
    ZipError error;
    auto reader = ZipReader::open(p.string(), error);
    if (!reader) {
      EXPECT_FALSE(error.reason.empty());
      continue;
    }
    ++opened;
    for (const auto& e : reader->entries()) {
      // Folders and refused entries yield no data by rule, so counting them would inflate
      // failedUnpacks without any damage being met.
      if (e.isDirectory || e.refusal != ZipFault::none) continue;
      std::uint64_t got = 0;
      // Either result is acceptable here, and a failure is only counted. The bound below applies
      // in both cases.
      if (!reader->unpack(
              e.index,
              [&](const char*, std::size_t n) {
                got += n;
                return true;
              },
              error, 512))
        ++failedUnpacks;
      // The limit is the size this damaged directory states, which may differ from the real one.
      EXPECT_LE(got, e.size) << "round " << round << " entry " << e.name;
    }
  }
  // Both outcomes occur, so the damage reaches the data as well as the structure.
  EXPECT_GT(opened, 0);
  EXPECT_GT(failedUnpacks, 0);
}
