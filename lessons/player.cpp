/*
 * Takes a movie from its file to the screen and through to its teardown. openMovie ends the
 * previous opening, begins a new one in the model, starts the clock and passes the file's bytes to
 * the loader; a successful load starts the tracking that feeds frame numbers to the model. The
 * movie's evaluate call goes on to a handler set from outside. Both teardowns end the opening
 * first, then stop the clock and close the adapter before the model.
 */
#include "lessons/player.h"

#include <algorithm>
#include <cmath>

namespace kh {

Player::Player(const PlayerAdapter::Screen& screen, const Settings& settings, const AppPaths& paths, ShellCalls& shell)
    : log_(screen.log),
      settings_(settings),
      paths_(paths),
      shell_(shell),
      clock_(screen.loop),
      adapter_(screen, model_) {
  adapter_.setSeekEnded([this](double fraction) { seekTo(fraction); });
}

Player::~Player() = default;

void Player::createRewardLoader() { adapter_.createRewardLoader(static_cast<MovieHost*>(this)); }

void Player::createMovieLoader() {
  // openMovie calls this every time, so an existing loader is kept and used again.
  if (adapter_.movieLoader()) return;
  adapter_.createMovieLoader(static_cast<MovieHost*>(this));
  movieBuffer_.clear();
}

std::optional<std::filesystem::path> Player::findMovie(const std::string& moviePath) const {
  // App storage is tried first, so a copy there wins over one on a removable root; the roots
  // follow in the order of the settings.
  std::vector<std::filesystem::path> places{paths_.storage / moviePath};
  for (const std::string& root : settings_.removable_roots)
    places.push_back(std::filesystem::path(root) / "Android" / "data" / settings_.package_id / "files" / moviePath);
  for (const auto& place : places)
    if (files::exists(place) && !files::isDirectory(place)) return place;
  return std::nullopt;
}

void Player::endOpening() {
  // Grading sets this handler to cancel its delayed return; with no handler set, nothing happens.
  if (openingEnded_) openingEnded_();
}

void Player::openMovie(const std::string& moviePath, const std::string& testId, bool seekBar) {
  // This comes before the new opening begins, so a return still pending from the last exercise
  // cannot close the movie being opened.
  endOpening();
  // The label is read before goToScreen, while it still names the screen the movie was opened
  // from.
  model_.beginOpening(shell_.currentLabel());
  shell_.goToScreen("loader");
  clock_.start();
  createMovieLoader();

  std::string error;
  const auto file = findMovie(moviePath);
  if (file) {
    if (auto bytes = files::readAll(*file, error, movie_limits::kMaxFileBytes)) movieBuffer_ = std::move(*bytes);
    else log_.trace("LOG ERROR: movie " + moviePath + ": " + error);
  } else {
    log_.trace("LOG ERROR: movie " + moviePath + " is in none of the content places");
  }

  // The model has the path before the load starts, because onMovieLoaded reads it for its log
  // line.
  model_.open(moviePath, testId, seekBar);
  if (file) {
    // A file that cannot be read or holds no movie fails in the load, with its notice.
    adapter_.movieLoader()->load(std::move(movieBuffer_),
                                 [this](bool ok, const std::string& why) { onMovieLoaded(ok, why); });
  } else {
    // The loader is kept between openings and may still hold an earlier movie, so it is emptied
    // when the new one is not found.
    adapter_.movieLoader()->unload();
    model_.movieMissing();
  }
  // A moved-from vector has unspecified contents, and after a missing file nothing was moved at
  // all; clearing covers both cases before the memory is offered back.
  movieBuffer_.clear();
  movieBuffer_.shrink_to_fit();
}

void Player::setupPlayerScreen() { adapter_.setUpScreen(); }

void Player::onMovieLoaded(bool ok, const std::string& error) {
  if (!ok) log_.trace("LOG ERROR: movie " + model_.moviePath() + " did not load: " + error);
  model_.loadFinished(ok);
  // Only a loaded movie is followed; after a failure the model alone records the outcome.
  if (ok) adapter_.followPlayback([this] { trackPlayback(); });
}

void Player::trackPlayback() {
  MovieLoader* movie = adapter_.movieLoader();
  // A tick can find no loader or no loaded movie; the model then keeps the playback state it last
  // had.
  if (!movie || !movie->loaded()) return;
  const int current = movie->currentFrame(), total = movie->totalFrames();
  if (total <= 0) return;
  // The movie rests on its last frame.
  if (current == total) movie->stop();
  model_.showPlayback(current, total);
}

void Player::seekTo(double fraction) {
  MovieLoader* movie = adapter_.movieLoader();
  if (!movie || !movie->loaded()) return;
  // Frames count from 1, so a result of 0 is raised to 1. With 200 frames, 0.5 gives frame 100,
  // while 0.004 gives floor(0.8) = 0 and so frame 1.
  movie->gotoAndPlay(std::max(1, static_cast<int>(std::floor(movie->totalFrames() * fraction))));
  adapter_.followPlayback([this] { trackPlayback(); });
}

void Player::togglePanel() { model_.togglePanel(); }

bool Player::showReward(std::string&& bytes) {
  // The running flag is set only once the adapter has taken the reward; on false the model is
  // unchanged and the caller logs the failure.
  if (!adapter_.showReward(std::move(bytes))) return false;
  model_.setRewardRunning(true);
  return true;
}

void Player::playerTeardown() {
  endOpening();
  clock_.stop();
  adapter_.closeForBack();
  model_.close();
}

// Takes the same steps in the same order as playerTeardown, except for the adapter's way of
// closing.
void Player::homeTeardown() {
  endOpening();
  clock_.stop();
  adapter_.closeForHome();
  model_.close();
}

void Player::evaluate(const std::array<double, 8>& numbers) {
  std::string line = "evaluate";
  for (double n : numbers) line += " " + fieldNumber(n);
  // The numbers are logged before the handler runs, so the trace shows them even when grading
  // refuses the call.
  log_.trace(line);
  if (evaluate_) evaluate_(numbers);
}

void Player::homeClicked() { shell_.home_Clicked(); }

void Player::registerHandlers(HandlerRegistry& h) {
  clock_.registerHandlers(h);
  h.add("trackPlayback", [this] { trackPlayback(); });
  h.add("updnbt_Clicked", [this] { togglePanel(); });
  h.add("startSeek", [this] { adapter_.startSeek(); });
  h.add("ps_bt_Clicked", [this] {
    // The loader is looked up at each tap because handlers may be registered before it has been
    // created.
    if (MovieLoader* movie = adapter_.movieLoader()) movie->stop();
  });
  h.add("ply_bt_Clicked", [this] {
    if (MovieLoader* movie = adapter_.movieLoader()) movie->play();
  });
  h.declare("loadmovie");
  h.declare("movieLoaded");
  h.declare("endSeek");
}

std::optional<std::string> Player::field(const std::string& name) const {
  const MovieLoader* movie = adapter_.movieLoader();
  // Without a loaded movie the two frame fields answer with empty text, so they still count as
  // known names.
  const bool loaded = movie && movie->loaded();
  if (name == "backmenu") return model_.returnScreen();
  if (name == "testid") return model_.testId();
  if (name == "seekbarflag") return std::string(model_.seekBar() ? "true" : "false");
  if (name == "moviePath") return model_.moviePath();
  if (name == "updnbt") return std::to_string(model_.toggleState());
  if (name == "opening") return std::to_string(model_.opening());
  if (name == "currentFrame") return loaded ? std::to_string(movie->currentFrame()) : std::string();
  if (name == "totalFrames") return loaded ? std::to_string(movie->totalFrames()) : std::string();
  // Names not matched above go to the clock, which answers timedone and gives nothing for the
  // rest.
  return clock_.field(name);
}

void Player::fieldNames(std::vector<std::string>& out) const {
  for (const char* n :
       {"backmenu", "testid", "seekbarflag", "moviePath", "updnbt", "opening", "currentFrame", "totalFrames"})
    out.emplace_back(n);
  clock_.fieldNames(out);
}

}  // namespace kh
