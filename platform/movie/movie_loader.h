// The movie loader of one movie holder (a Movie control of the display tree): loads a movie
// file from a byte buffer, shows and plays it in the holder, unloads it.
//
// load() takes the caller's bytes (moved from, so the caller's buffer is empty at once) and
// the completion arrives as a later loop event; the file is parsed in that event, on the
// event thread (fast enough: see bench/bench_movie.cpp). A load or unload drops the
// completion of an earlier load. A bad file completes with ok false and one debug-log line
// ("LOG ERROR: movie: <why>"); the holder then shows nothing.
//
// While a movie is loaded the holder's movie points at it, the holder's size is the movie's
// stage size (its x, y, scaleX and scaleY place and scale the movie) and its tap areas are
// child controls of the holder. Frames move on at the stage's frame event (the listener is
// added when the loader is made). Host calls go to the MovieHost.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/movie/movie_runtime.h"

namespace kh {

class EventLoop;
class Stage;

class MovieLoader {
 public:
  using Done = std::function<void(bool ok, const std::string& error)>;

  MovieLoader(EventLoop& loop, Stage& stage, Sound& sound, DebugLog& log, std::shared_ptr<Control> holder,
              MovieHost* host = nullptr);
  ~MovieLoader();
  MovieLoader(const MovieLoader&) = delete;
  MovieLoader& operator=(const MovieLoader&) = delete;

  void setHost(MovieHost* host);
  const std::shared_ptr<Control>& holder() const { return holder_; }

  // Unloads what is loaded and starts loading bytes (taken from the caller).
  void load(std::string&& bytes, Done done = nullptr);
  // The movie's timeline ends and its sounds stop; a load in flight is dropped.
  void unload();
  bool loading() const { return loading_; }
  bool loaded() const { return runtime_ != nullptr; }
  // The loaded movie, or nullptr.
  MovieRuntime* movie() const { return runtime_.get(); }

  // Of the loaded movie; without one these do nothing and the frame counts are 0.
  int currentFrame() const;
  int totalFrames() const;
  void play();
  void stop();
  void gotoAndPlay(int frame);
  void gotoAndStop(int frame);
  // Goes to the last frame and stops there (its actions run, as when it is reached).
  void gotoLastFrame();
  void stopAllSounds();
  // The tap area control of that name while shown on the current frame, else nullptr.
  Control* area(const std::string& name) const;

 private:
  void finish(std::uint64_t generation, const std::shared_ptr<std::string>& bytes, const Done& done);

  EventLoop& loop_;
  Stage& stage_;
  Sound& sound_;
  DebugLog& log_;
  std::shared_ptr<Control> holder_;
  MovieHost* host_;
  std::string listener_;
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
  bool loading_ = false;
  std::shared_ptr<MovieRuntime> runtime_;
  double savedWidth_ = 0, savedHeight_ = 0;
};

}  // namespace kh
