// Small movies for the movie tests, built in memory: every shape kind, a picture, two sounds,
// layers, frame actions and tap areas; and a rig that loads them into a movie holder on the
// virtual clock, with a host that records the calls it gets.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/debug_log.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/loop/event_loop.h"
#include "platform/media/sound.h"
#include "platform/movie/movie_format.h"
#include "platform/movie/movie_loader.h"

namespace kh::test {

// A WAV file image of n silent 8-bit samples.
std::string silentWav(std::size_t samples);
// A PNG of w x h pixels of one colour.
std::string solidPng(int w, int h, std::uint32_t argb);

// 200 x 100 stage, 30 fps, 10 frames. Shapes 0..4: rect, ellipse, polygon, picture, text.
// Layer 0 moves the rect from x 0 (frame 1) to x 90 (frame 10); layer 1 shows the text on
// every frame; layer 2 the picture on frames 3..5. No actions, no areas.
MovieData fixtureMovie();

MovieAction act(MovieActionOp op, int frame = 0, int sound = 0);
MovieAction evaluateAct(std::array<double, 8> numbers);

class RecordingHost : public MovieHost {
 public:
  void evaluate(const std::array<double, 8>& numbers) override {
    evaluations.push_back(numbers);
    if (onEvaluate) onEvaluate();
  }
  void homeClicked() override { ++homes; }
  std::vector<std::array<double, 8>> evaluations;
  int homes = 0;
  std::function<void()> onEvaluate;
};

// A holder on a 1024 x 768 stage at x 20, scale 1.2 (where the player puts movies); frame
// ticks of the loop drive the stage.
// A screen document of the layout size with the display fonts and nothing else, for
// drawing movies offscreen.
ScreenDocument smallDocument();

struct MovieRig {
  MovieRig();
  // Loads the movie and runs the completion; returns whether it loaded.
  bool load(const MovieData& movie);
  bool loadBytes(std::string bytes);

  VirtualClock clock;
  EventLoop loop{clock, 30};
  Stage stage{1024, 768};
  DebugLog log;
  RecordingSound sound{log};
  RecordingHost host;
  std::shared_ptr<Control> holder;
  std::unique_ptr<MovieLoader> loader;
  int completions = 0;
  bool lastOk = false;
  std::string lastError;
};

}  // namespace kh::test
