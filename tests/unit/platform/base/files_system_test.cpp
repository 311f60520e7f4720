// Files written through a temporary name, the headless system backend, and the scenario
// script's word splitting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/scenario/scenario_runner.h"
#include "platform/base/debug_log.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/loop/event_loop.h"
#include "platform/media/system.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

// The target's folders do not exist at first, so the first write has to make them. The second
// write meets an existing file and must replace it, leaving no temporary .part file beside it.
TEST(Files, AtomicWriteCreatesParentsAndReplacesWholeFiles) {
  test::TempDir dir;
  std::string error;
  auto target = dir / "banner/sub/pic.jpg";
  ASSERT_TRUE(files::writeAtomic(target, "first", error)) << error;
  ASSERT_TRUE(files::writeAtomic(target, "second", error)) << error;
  EXPECT_EQ(files::readAll(target, error).value_or(""), "second");
  EXPECT_FALSE(files::exists(dir / "banner/sub/pic.jpg.part"));
}

// Writing pic.jpg/keep turns the target name itself into a folder, which a file cannot be renamed
// over. The failed write must report an error, clean up its .part file and leave the folder's
// content alone.
TEST(Files, FailedRenameLeavesWhatWasThereAndNoPartFile) {
  test::TempDir dir;
  std::string error;
  auto target = dir / "pic.jpg";
  // A non-empty folder in the way makes the final rename fail, even for root.
  ASSERT_TRUE(files::writeAtomic(target / "keep", "old", error));
  EXPECT_FALSE(files::writeAtomic(target, "new", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(files::exists(dir / "pic.jpg.part"));
  EXPECT_EQ(files::readAll(target / "keep", error).value_or(""), "old");
}

// The error text has to name the path that could not be read. Removal differs: a missing path
// already is the wanted end state, so it counts as success.
TEST(Files, ReadingAMissingFileIsAnError) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(files::readAll(dir / "none", error));
  EXPECT_NE(error.find("none"), std::string::npos);
  EXPECT_TRUE(files::removeAll(dir / "none", error)) << "removing what is not there is fine";
}

// The limit is inclusive: 100 bytes pass a limit of 100 and are refused at 99, with both numbers
// in the message.
TEST(Files, ReadingWholeFilesIsCappedBeforeAByteIsRead) {
  test::TempDir dir;
  std::string error;
  files::writeAtomic(dir / "movie.kmv", std::string(100, 'm'), error);
  EXPECT_EQ(files::readAll(dir / "movie.kmv", error, 100).value_or("").size(), 100u) << error;
  EXPECT_FALSE(files::readAll(dir / "movie.kmv", error, 99));
  EXPECT_NE(error.find("holds 100 bytes, more than the 99"), std::string::npos) << error;
  // Neither a folder nor a pipe is a file to read whole (a pipe must not wait for a writer).
  ASSERT_EQ(::mkfifo((dir / "pipe.kmv").c_str(), 0600), 0);
  // The empty name makes the joined path the temporary folder itself, which covers the folder
  // case.
  for (const char* name : {"", "pipe.kmv"}) {
    EXPECT_FALSE(files::readAll(dir / name, error)) << name;
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
  }
}

// Names from outside (zip entries, movie paths) end up in trace lines: none may break one
// line into two, or forge a line of its own.
TEST(DebugLog, EveryTraceStaysOneLine) {
  struct Case {
    std::string line, kept;
  };
  // Control bytes below 0x20 and 0x7f turn into a visible \xNN, so a newline becomes the four
  // characters \x0a. Bytes from 0x80 up pass unchanged because game text uses them as glyphs. The
  // NUL case gives its length of 10, as the string would otherwise end at the NUL.
  const Case cases[] = {
      {"FILE ---> f1/a.kmv (40%)", "FILE ---> f1/a.kmv (40%)"},
      {"FILE ---> f1/a.kmv\nIN PLACE ---> f9", "FILE ---> f1/a.kmv\\x0aIN PLACE ---> f9"},
      {"SKIPPED ---> a\r\x1b[2Kb\x7f", "SKIPPED ---> a\\x0d\\x1b[2Kb\\x7f"},
      {std::string("nul \0 byte", 10), "nul \\x00 byte"},
      {"glyph bytes \xc7\xe1 stay", "glyph bytes \xc7\xe1 stay"},
  };
  DebugLog log;
  for (const Case& c : cases) log.trace(c.line);
  // One kept line per trace shows that no embedded newline added an entry, and makes the indexing
  // below valid.
  ASSERT_EQ(log.lines().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(log.lines()[i], cases[i].kept);
}

// The false argument makes this backend refuse the permission. The callback runs only once the
// loop is drained, so code under test cannot rely on an answer inside the request call.
TEST(HeadlessSystem, AnswersThePromptLaterAndRecordsCalls) {
  VirtualClock clock;
  EventLoop loop(clock, 30);
  DebugLog log;
  HeadlessSystem deny(loop, log, false);
  EXPECT_EQ(deny.storagePermissionStatus(), "denied");
  std::string answer;
  deny.requestStoragePermission([&](const std::string& s) { answer = s; });
  EXPECT_EQ(answer, "") << "the result is a later event";
  loop.drain();
  EXPECT_EQ(answer, "denied");
  deny.openUrl("https://127.0.0.1/panel/help");
  deny.backKeyDefault();
  EXPECT_TRUE(deny.exited());
  // The order of calls is checked too. The single backKeyDefault call leaves two records,
  // back-default and then exit.
  EXPECT_EQ(deny.calls(), (std::vector<std::string>{"permission-prompt", "open-url https://127.0.0.1/panel/help",
                                                    "back-default", "exit"}));
  EXPECT_TRUE(log.contains("system: back-default"));
}

// set returns false for an unknown name or a value it will not take. Numbers must parse to the
// last character, so "30x" and "7 " are refused, as are zero for fps and a negative seed.
TEST(Settings, KnownNamesOnlyAndCheckedNumbers) {
  Settings s = Settings::defaults();
  EXPECT_TRUE(s.set("content_server", "https://127.0.0.1:4000"));
  EXPECT_EQ(s.content_server, "https://127.0.0.1:4000");
  EXPECT_TRUE(s.set("removable_roots", "/a:/b"));
  // The colon-separated list replaces the default roots instead of extending them: two remain
  // here, while a fresh defaults() still has four.
  EXPECT_EQ(s.removable_roots, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_FALSE(s.set("fps", "0"));
  EXPECT_FALSE(s.set("fps", "30x"));
  EXPECT_FALSE(s.set("password", "x"));
  EXPECT_EQ(Settings::defaults().removable_roots.size(), 4u);
  EXPECT_FALSE(s.random_seed) << "unset by default: every run seeds anew";
  EXPECT_TRUE(s.set("random_seed", "42"));
  EXPECT_EQ(s.random_seed, 42u);
  EXPECT_FALSE(s.set("random_seed", "-1"));
  EXPECT_FALSE(s.set("random_seed", "7 "));
}

// Words split at blanks outside double quotes. Single quotes have no meaning, so the SQL text
// stays one word, and "" yields an empty word instead of vanishing.
TEST(ScenarioScript, WordsQuotesAndByteEscapes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"tick 3", {"tick", "3"}},
      {"  expect text msg_txt \"!I\\x89i\"  # comment", {"expect", "text", "msg_txt", "!I\x89i"}},
      {"expect rows \"SELECT * FROM TESTS WHERE TestID='a b'\" 2",
       {"expect", "rows", "SELECT * FROM TESTS WHERE TestID='a b'", "2"}},
      {"expect screen \"\"", {"expect", "screen", ""}},
      {"expect text t \"say \\\"hi\\\" \\\\\"", {"expect", "text", "t", "say \"hi\" \\"}},
      {"# only a comment", {}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto words = ScenarioRunner::tokenize(c.line, error);
    // A comment-only line must give a present but empty list, which is distinct from the missing
    // result that signals an error.
    ASSERT_TRUE(words) << c.line << ": " << error;
    EXPECT_EQ(*words, c.words) << c.line;
  }
  std::string error;
  // An unclosed quote fails the whole line; no partial list of words is returned.
  EXPECT_FALSE(ScenarioRunner::tokenize("expect text a \"open", error));
}

}  // namespace
}  // namespace kh
