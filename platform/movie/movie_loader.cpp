/*
 * Carries one movie through its life in a holder: load() posts a loop event, finish() parses the
 * bytes in that event and builds the runtime, and unload() ends the runtime and gives the holder
 * its own size back. A generation counter ties a posted event to the load that made it. load(),
 * unload() and the destructor raise it, so an older event finds a different number and does
 * nothing. Playback calls pass to the runtime, which the stage's frame event ticks.
 */
#include "platform/movie/movie_loader.h"

#include "platform/base/debug_log.h"
#include "platform/loop/event_loop.h"
#include "platform/media/sound.h"
#include "platform/movie/movie_parser.h"

namespace kh {

namespace {
// The running number keeps listener names distinct when two loaders share a holder name; the
// destructor removes its listener by this name.
std::string listenerName(const std::shared_ptr<Control>& holder) {
  static std::uint64_t next = 0;
  return "movie:" + (holder ? holder->name() : std::string("-")) + "#" + std::to_string(++next);
}
}  // namespace

MovieLoader::MovieLoader(EventLoop& loop, Stage& stage, Sound& sound, DebugLog& log, std::shared_ptr<Control> holder,
                         MovieHost* host)
    : loop_(loop),
      stage_(stage),
      sound_(sound),
      log_(log),
      holder_(std::move(holder)),
      host_(host),
      listener_(listenerName(holder_)) {
  // The local copy keeps the runtime alive through tick(), even if something called from it
  // unloads the movie.
  stage_.frameListeners.add(listener_, [this] {
    if (auto rt = runtime_) rt->tick();
  });
}

MovieLoader::~MovieLoader() {
  stage_.frameListeners.remove(listener_);
  ++*generation_;
  if (runtime_) {
    auto rt = std::move(runtime_);
    rt->end();
    if (holder_) {
      holder_->movie.reset();
      holder_->width = savedWidth_;
      holder_->height = savedHeight_;
    }
  }
}

void MovieLoader::setHost(MovieHost* host) {
  host_ = host;
  if (runtime_) runtime_->setHost(host);
}

// On a new loader unload() raises the counter to 1 and this method to 2. A second load leaves it
// at 4, so the first event, carrying 2, returns early.
void MovieLoader::load(std::string&& bytes, Done done) {
  unload();
  std::uint64_t gen = ++*generation_;
  loading_ = true;
  auto owned = std::make_shared<std::string>(std::move(bytes));
  bytes.clear();
  // Expires with the loader, so an event that runs after the destructor stops before it uses this.
  std::weak_ptr<std::uint64_t> alive = generation_;
  loop_.post([this, alive, gen, owned, done = std::move(done)] {
    auto g = alive.lock();
    if (!g || *g != gen) return;
    finish(gen, owned, done);
  });
}

void MovieLoader::finish(std::uint64_t generation, const std::shared_ptr<std::string>& bytes, const Done& done) {
  std::string error;
  auto movie = parseMovie(*bytes, error);
  // The file's bytes are not needed once parsed.
  std::string().swap(*bytes);
  loading_ = false;
  if (!movie) {
    log_.trace("LOG ERROR: movie: " + error);
    if (done) done(false, error);
    return;
  }
  runtime_ = std::make_shared<MovieRuntime>(movie, sound_, log_, host_, loop_.fps());
  if (holder_) {
    // This is the holder's own size, not an earlier movie's, because load() has already unloaded
    // that one.
    savedWidth_ = holder_->width;
    savedHeight_ = holder_->height;
    holder_->width = movie->width;
    holder_->height = movie->height;
    holder_->movie = runtime_;
  }
  runtime_->attach(holder_);
  auto rt = runtime_;
  if (done) done(true, {});
  // The completion may have unloaded it or started another load.
  if (runtime_ == rt && *generation_ == generation) rt->begin();
}

void MovieLoader::unload() {
  ++*generation_;
  loading_ = false;
  if (!runtime_) return;
  auto rt = std::move(runtime_);
  runtime_.reset();
  rt->end();
  sound_.stopAll();
  if (holder_) {
    holder_->movie.reset();
    holder_->width = savedWidth_;
    holder_->height = savedHeight_;
  }
}

int MovieLoader::currentFrame() const { return runtime_ ? runtime_->currentFrame() : 0; }
int MovieLoader::totalFrames() const { return runtime_ ? runtime_->totalFrames() : 0; }

void MovieLoader::play() {
  if (auto rt = runtime_) rt->play();
}
void MovieLoader::stop() {
  if (auto rt = runtime_) rt->stop();
}
void MovieLoader::gotoAndPlay(int frame) {
  if (auto rt = runtime_) rt->gotoAndPlay(frame);
}
void MovieLoader::gotoAndStop(int frame) {
  if (auto rt = runtime_) rt->gotoAndStop(frame);
}
void MovieLoader::gotoLastFrame() {
  if (auto rt = runtime_) rt->gotoAndStop(rt->totalFrames());
}
void MovieLoader::stopAllSounds() { sound_.stopAll(); }

Control* MovieLoader::area(const std::string& name) const { return runtime_ ? runtime_->areaControl(name) : nullptr; }

}  // namespace kh
