// The studio's command table, through the binary the build runs: the usage lists every
// command and each name reaches its own handler with the same arguments; a bad command line
// gets one line naming what is wrong and exit 2; an art key no painter draws is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kh::test {
namespace {

namespace fs = std::filesystem;

struct StudioRun {
  int code;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a run that wrote nothing to a stream
// needs no special case.
std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both capture files are reused by each run in the same folder. They are removed first so that
// output from an earlier run cannot be taken for this one's, and the texts are copied into the
// result before the next run replaces them.
StudioRun studio(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{KAHKESHAN_STUDIO_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  fs::remove(out);
  fs::remove(err);
  const int code = runCommand(argv, out, err);
  return StudioRun{code, readWhole(out), readWhole(err)};
}

// A final newline adds no empty last line, but empty lines inside the text are kept.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The command forms of the usage list: its lines "  NAME ARGUMENTS" (help lines are
// indented further).
std::vector<std::string> formsOf(const std::string& usage) {
  // A line "  icon --out FILE" gives "icon --out FILE", while a line with a third leading space is
  // skipped as help. The size test comes first so that line[2] exists.
  std::vector<std::string> forms;
  for (const std::string& line : linesOf(usage))
    if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ') forms.push_back(line.substr(2));
  return forms;
}

// The names to try are taken from the printed usage itself, so a command added to the list is
// covered without a change here. A command missing from the list is noticed only if it is one of
// the four named below.
TEST(StudioCommands, UsageListsEveryCommandAndEachNameReachesItsOwnHandler) {
  TempDir dir("studio-usage");
  const StudioRun bare = studio(dir, {});
  EXPECT_EQ(bare.code, 2);
  ASSERT_EQ(bare.err.rfind("usage: kahkeshan-studio COMMAND", 0), 0u) << bare.err;
  const std::vector<std::string> forms = formsOf(bare.err);

  const StudioRun help = studio(dir, {"help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, bare.err) << "help prints the same list, on standard output";

  // The commands the build runs (cmake/sample_content.cmake, artwork.cmake, install.cmake).
  std::vector<std::string> names;
  // A form without arguments has no space; find then returns npos and substr keeps the whole form
  // as the name.
  for (const std::string& form : forms) names.push_back(form.substr(0, form.find(' ')));
  for (const char* built : {"sample-content", "picture", "artwork", "icon"})
    EXPECT_NE(std::find(names.begin(), names.end(), built), names.end()) << built << " is not in the usage list";

  // Each command without its arguments answers with its own usage, the same forms as the
  // list shows for it, never with the list of every command.
  for (const std::string& name : names) {
    // Called alone, help succeeds with exit 0, so the checks for exit 2 do not fit it.
    if (name == "help") continue;
    const StudioRun r = studio(dir, {name});
    EXPECT_EQ(r.code, 2) << name;
    // The word COMMAND stands in the heading of the general usage, so finding it means the name
    // fell through to that list.
    EXPECT_EQ(r.err.find("COMMAND"), std::string::npos) << name << " was not dispatched:\n" << r.err;
    for (const std::string& form : forms) {
      // The added space keeps a name from matching a longer one that begins with it; the second
      // test admits a form that is just the name. The newline in the check below makes the form
      // match to its end.
      if (form.rfind(name + " ", 0) != 0 && form != name) continue;
      EXPECT_NE(r.err.find("kahkeshan-studio " + form + "\n"), std::string::npos)
          << name << " does not show the form '" << form << "':\n"
          << r.err;
    }
  }
}

// Only the first line of standard error is compared, and it must match exactly, including the
// offending text as it was typed.
TEST(StudioCommands, BadCommandLineGetsOneLineNamingTheFaultAndExitTwo) {
  TempDir dir("studio-bad");
  const std::string png = (dir / "made.png").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string firstLine;
  };
  // The number cases cover separate ways to go wrong: "64px" starts with valid digits, "8" parses
  // but lies under 16, and 99999999999 is beyond a 32-bit int (at most 2147483647), so it must be
  // reported as typed and not wrapped into some other value.
  const std::vector<Case> cases = {
      {"unknown command", {"frobnicate", "--out", png}, "kahkeshan-studio: unknown command frobnicate"},
      {"unknown option", {"icon", "--out", png, "--size", "64", "--depth", "8"}, "icon: unknown option --depth"},
      {"option without a value", {"user", "--db"}, "user: option --db needs a value"},
      {"needed option left out", {"icon", "--size", "64"}, "icon: --out is needed"},
      {"digits then letters",
       {"icon", "--out", png, "--size", "64px"},
       "icon: --size must be a whole number from 16 to 1024, got '64px'"},
      {"number out of range",
       {"icon", "--out", png, "--size", "8"},
       "icon: --size must be a whole number from 16 to 1024, got '8'"},
      {"number beyond an int",
       {"icon", "--out", png, "--size", "99999999999"},
       "icon: --size must be a whole number from 16 to 1024, got '99999999999'"},
      {"empty number",
       {"icon", "--out", png, "--size", ""},
       "icon: --size must be a whole number from 16 to 1024, got ''"},
      {"no number",
       {"picture", "--out", png, "--style", "bold"},
       "picture: --style must be a whole number from 0, got 'bold'"},
      {"half a size",
       {"picture", "--out", png, "--size", "320x"},
       "picture: --size must be WxH, each a whole number from 16 to 8192, got '320x'"},
      {"size out of range",
       {"picture", "--out", png, "--size", "0x0"},
       "picture: --size must be WxH, each a whole number from 16 to 8192, got '0x0'"},
  };
  for (const Case& c : cases) {
    const StudioRun r = studio(dir, c.args);
    EXPECT_EQ(r.code, 2) << c.what;
    const std::vector<std::string> lines = linesOf(r.err);
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines[0], c.firstLine) << c.what;
    // The cases share one output path and nothing deletes it between them, so a picture made by
    // one case also fails those after it.
    EXPECT_FALSE(fs::exists(png)) << c.what << " still made the picture";
  }
}

// Two known and three unknown keys share one document, so the test also shows that the run goes on
// after the first unknown key and names each of them.
TEST(StudioArtwork, ArtKeyWithoutAPainterIsRefusedByName) {
  TempDir dir("studio-art");
  // The stream is a temporary that closes at the end of this statement, so the document is
  // complete on disk before the studio reads it.
  std::ofstream(dir / "screens.json") << R"({"totalPositions": 1, "positions": [{"position": 1}], "art": {
      "planet1": "art/planet1.png", "star#2": "art/star2.png",
      "plnet1": "art/plnet1.png", "bg_mnu": "art/bg_mnu.png", "star#two": "art/startwo.png"}})";
  const fs::path out = dir / "assets";
  const StudioRun r = studio(dir, {"artwork", "--out", out.string(), "--doc", (dir / "screens.json").string()});
  EXPECT_NE(r.code, 0) << "a typo in an art key fails the build";
  for (const char* key : {"plnet1", "bg_mnu", "star#two"})
    EXPECT_NE(r.err.find(std::string("artwork: unknown art key ") + key + ":"), std::string::npos) << key << "\n"
                                                                                                   << r.err;
  // The known keys are painted even though the run as a whole fails.
  EXPECT_TRUE(fs::exists(out / "art/planet1.png"));
  EXPECT_TRUE(fs::exists(out / "art/star2.png"));
  for (const char* file : {"art/plnet1.png", "art/bg_mnu.png", "art/startwo.png"})
    EXPECT_FALSE(fs::exists(out / file)) << file << " was painted for an unknown key";
}

}  // namespace
}  // namespace kh::test
