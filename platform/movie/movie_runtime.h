// One loaded movie playing: its timeline (frames count from 1), frame actions, tap areas
// and host calls. Frames move on at the loop's frame ticks: one movie frame per tick when
// the movie's rate equals the loop's, otherwise as many frames as the elapsed ticks are
// worth at the movie's rate (a 15 fps movie moves every second tick of a 30 fps loop).
//
// Entering a frame (by playing, by a go-to, or at the start) runs its actions in order; a
// go-to among them takes effect after the rest of the list, and the target frame's own
// actions then run. At most movie_limits::kMaxJumpsPerStep frames are entered in one go;
// past that the movie stops there (a movie whose frames jump to each other forever).
// A playing movie on its last frame goes on at frame 1; a one-frame movie stays put.
//
// Tap areas are interactive child controls of the movie holder, named after the areas and
// shown only on their frames, so a tap on one is an ordinary click in the display tree.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/movie/movie_format.h"
#include "platform/movie/movie_scene.h"

namespace kh {

class DebugLog;
class Sound;

// What a movie can call in the app, and nothing else.
class MovieHost {
 public:
  virtual ~MovieHost() = default;
  virtual void evaluate(const std::array<double, 8>& numbers) = 0;
  virtual void homeClicked() = 0;
};

class MovieRuntime : public MoviePlayback, public std::enable_shared_from_this<MovieRuntime> {
 public:
  // tickRate: the loop's frame ticks per second. host may be null (host calls are logged).
  MovieRuntime(std::shared_ptr<const MovieData> movie, Sound& sound, DebugLog& log, MovieHost* host, int tickRate);
  ~MovieRuntime() override;
  MovieRuntime(const MovieRuntime&) = delete;
  MovieRuntime& operator=(const MovieRuntime&) = delete;

  int currentFrame() const override { return frame_; }
  int totalFrames() const override { return movie_->frameCount; }
  const MovieScene* scene() const override;
  const MovieData& data() const { return *movie_; }
  bool playing() const { return playing_ && !ended_; }
  bool ended() const { return ended_; }
  void setHost(MovieHost* host) { host_ = host; }

  // Puts the tap areas on holder (may be null) as child controls.
  void attach(const std::shared_ptr<Control>& holder);
  // Enters frame 1 and runs its actions; the movie plays from there unless they stop it.
  void begin();

  void play();
  void stop();
  // Frames outside 1..total are clamped into it.
  void gotoAndPlay(int frame);
  void gotoAndStop(int frame);
  // One frame tick of the loop.
  void tick();
  // Runs a list of actions as a tap would (tests and tools; taps come through the areas).
  void perform(const MovieActions& actions);

  // The area control of that name while it is shown on the current frame, else nullptr.
  Control* areaControl(const std::string& name) const;
  // The timeline ends: nothing more runs, the area controls leave the holder. Sounds are
  // the loader's to stop.
  void end();

 private:
  void runList(const MovieActions& actions);
  void followJumps();
  void setFrame(int frame);
  void jumpTo(int frame, bool play);

  std::shared_ptr<const MovieData> movie_;
  Sound& sound_;
  DebugLog& log_;
  MovieHost* host_;
  int tickRate_;
  int frame_ = 1;
  bool playing_ = true;
  bool ended_ = false;
  bool busy_ = false;    // inside a run of actions: go-tos wait for its end
  int pendingJump_ = 0;  // frame to enter next, 0 for none
  int accumulated_ = 0;  // movie frames owed, in units of 1/tickRate
  std::weak_ptr<Control> holder_;
  std::vector<std::shared_ptr<Control>> areas_;  // parallel to movie_->areas
  mutable MovieScene scene_;
};

}  // namespace kh
