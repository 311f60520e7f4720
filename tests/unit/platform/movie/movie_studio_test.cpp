// The studio's movie commands: compile turns a JSON source and its files into a movie the
// app loads; info reports what a movie holds; bad sources fail with the place and reason.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "movie_fixture.h"
#include "platform/base/files.h"
#include "platform/movie/movie_parser.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

// code is the command's exit code, or -1 when it could not be started or did not end by exiting.
// out holds its output and error text together.
struct Result {
  int code;
  std::string out;
};

// Runs the studio through the shell and waits for it. args go into the command line as they are,
// so callers put their paths in single quotes; 2>&1 lets the tests search error messages in out.
Result studio(const std::string& args) {
  std::string cmd = std::string("'") + KAHKESHAN_STUDIO_BIN + "' movie " + args + " 2>&1";
  Result r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  // pclose gives a wait status, not an exit code: the code has to be taken out of it, and that is
  // valid just when the process exited by itself.
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The unnamed stream is closed at the end of the statement, so the bytes are on disk before the
// studio is started to read them.
void write(const std::filesystem::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Both tests use this source, and the second edits it by searching for exact text, so a change of
// spelling or spacing here must be made in its cases too. Some values are left out on purpose of
// the checks below: the last layer's key has no frame, and the home area has no frames.
const char* kSource = R"({
  "stage": [400, 300], "fps": 25, "frames": 50, "background": "#fff3d6",
  "labels": {"right": 40},
  "sounds": {"ding": "ding.wav"},
  "pictures": {"dot": "dot.png"},
  "shapes": {
    "arrow": {"polygon": [[0, 0], [40, 20], [0, 40], [12, 20]], "fill": "#e63946"},
    "pic": {"picture": "dot"},
    "hello": {"text": "سلام", "box": [0, 0, 200, 40], "size": 30, "color": "#1d3557", "align": "left"}
  },
  "layers": [
    {"shape": "arrow", "keys": [{"frame": 1, "x": 10, "tween": true}, {"frame": 30, "x": 300, "rotation": 45}]},
    {"shape": "pic", "last": 20, "keys": [{"frame": 5, "x": 100, "y": 100}]},
    {"shape": "hello", "keys": [{"y": 250}]}
  ],
  "actions": {"1": [{"playSound": "ding"}], "20": ["stop"], "last": ["stop", {"evaluate": [0, 20, 20, 40, 40, 60, 60, 0]}]},
  "areas": [{"name": "go", "rect": [0, 0, 100, 100], "frames": [1, 20], "actions": [{"gotoAndPlay": "right"}]},
            {"name": "home", "rect": [350, 0, 50, 50], "actions": ["home"]}]
})";

TEST(StudioMovie, CompilesASourceIntoAMovieTheAppLoads) {
  test::TempDir dir("movie-src");
  write(dir / "ding.wav", test::silentWav(64));
  write(dir / "dot.png", test::solidPng(6, 6, 0xff2a9d8f));
  write(dir / "m.json", kSource);
  // The test does not create the out directory, so the compile command has to make it.
  Result r = studio("compile '" + (dir / "m.json").string() + "' '" + (dir / "out/m.kmv").string() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string error;
  auto bytes = files::readAll(dir / "out/m.kmv", error);
  ASSERT_TRUE(bytes) << error;
  auto m = parseMovie(*bytes, error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->frameCount, 50);
  EXPECT_EQ(m->fps, 25);
  ASSERT_EQ(m->shapes.size(), 3u);
  // The concave arrow is filled by two triangles that ear clipping found.
  EXPECT_EQ(m->shapes[0].triangles.size(), 6u);
  // By name the order is arrow, hello, pic, so the picture, second in the source, is at index 2.
  EXPECT_EQ(m->shapes[2].kind, MovieShapeKind::Picture) << "shapes are stored in name order";
  EXPECT_EQ(m->shapes[2].w, 6) << "a picture without a box keeps its own size";
  // A key without a frame stands on frame 1, and a layer without "last" runs to the movie's end.
  EXPECT_EQ(m->layers[2].keys[0].frame, 1);
  EXPECT_EQ(m->layers[2].lastFrame, 50);
  // The action key "last" became frame 50. Its second action is the evaluate one, whose number at
  // index 6 is 60.
  ASSERT_NE(m->actionsAt(50), nullptr);
  EXPECT_EQ(m->actionsAt(50)->at(1).numbers[6], 60);
  EXPECT_EQ(m->areas[0].actions[0].frame, 40) << "labels name frames";
  EXPECT_EQ(m->areas[1].lastFrame, 50) << "an area without frames lasts the whole movie";

  Result info = studio("info '" + (dir / "out/m.kmv").string() + "'");
  EXPECT_EQ(info.code, 0) << info.out;
  EXPECT_NE(info.out.find("frames 50, fps 25, stage 400x300, pictures 1, sounds 1, areas 2, evaluate 1"),
            std::string::npos)
      << info.out;
  write(dir / "bad.kmv", "KMV-PLACEHOLDER\n");
  // A sound movie is passed along with the bad one: a single file that does not load makes the
  // exit code 1, and the message names that file.
  info = studio("info '" + (dir / "out/m.kmv").string() + "' '" + (dir / "bad.kmv").string() + "'");
  EXPECT_EQ(info.code, 1);
  EXPECT_NE(info.out.find("bad.kmv: does not load: header: not a movie"), std::string::npos) << info.out;
}

TEST(StudioMovie, BadSourcesFailWithWhereAndWhy) {
  // from is text to find in the source, to is what replaces it, and why is a piece of the message
  // the studio must print.
  struct Case {
    std::string from, to, why;
  };
  // The messages count from zero, so layers[1] is the second layer. In the polygon case, the edge
  // from 0,0 to 40,40 and the one from 40,0 to 0,40 cross at 20,20, so there is no simple outline
  // to fill.
  const std::vector<Case> cases = {
      {R"("shape": "pic")", R"("shape": "nothing")", "layers[1]: no shape nothing"},
      {R"({"gotoAndPlay": "right"})", R"({"gotoAndPlay": "wrong"})", "areas[0].actions[0]: no label wrong"},
      {R"("frame": 30, "x": 300)", R"("frame": 60, "x": 300)", "layers[0].keys[1].frame: a whole number 1..50"},
      {R"("ding.wav")", R"("../ding.wav")", "sounds.ding: asset names are relative paths"},
      {R"([[0, 0], [40, 20], [0, 40], [12, 20]])", R"([[0, 0], [40, 40], [40, 0], [0, 40]])",
       "shapes.arrow: the polygon is not simple"},
      {R"("name": "home")", R"("name": "go")", "areas[1]: name go used twice"},
      {R"({"evaluate": [0, 20, 20, 40, 40, 60, 60, 0]})", R"({"evaluate": [0, 20]})", "evaluate takes eight numbers"},
  };
  test::TempDir dir("movie-bad");
  write(dir / "ding.wav", test::silentWav(64));
  write(dir / "dot.png", test::solidPng(6, 6, 0xff2a9d8f));
  for (const auto& c : cases) {
    // Each case edits a fresh copy, so a source holds one mistake and the message can be tied to
    // it.
    std::string src = kSource;
    auto at = src.find(c.from);
    // If the source is reworded, a case that no longer finds its text stops here instead of
    // compiling an unchanged source.
    ASSERT_NE(at, std::string::npos) << c.from;
    src.replace(at, c.from.size(), c.to);
    write(dir / "m.json", src);
    Result r = studio("compile '" + (dir / "m.json").string() + "' '" + (dir / "m.kmv").string() + "'");
    EXPECT_EQ(r.code, 1) << c.why;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    // A failed compile leaves no output file. The cases share one output path, so a file left by
    // one would fail the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(dir / "m.kmv")) << c.why;
  }
}

}  // namespace
}  // namespace kh
