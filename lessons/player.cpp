#include "lessons/player.h"

#include <algorithm>
#include <cmath>

namespace kh {

namespace {
// The player's own notices, in Persian, drawn by the app over the player screen.
constexpr const char* kMovieMissing = "این فیلم پیدا نشد";
constexpr const char* kMovieBroken = "این فیلم باز نمی‌شود";
constexpr const char* kKnob = "panel_mc.prog_mc.drag";
}  // namespace

Player::Player(Platform& platform, ShellCalls& shell) : p_(platform), shell_(shell), clock_(platform.loop) {}

Player::~Player() {
  p_.stage.frameListeners.remove("trackPlayback");
  p_.stage.releaseListeners.remove("endSeek");
}

void Player::createRewardLoader() {
  if (rewardLoader_) return;
  loadert_ = Control::make("loadert", ControlKind::Movie);
  rewardLoader_ =
      std::make_unique<MovieLoader>(p_.loop, p_.stage, *p_.sound, p_.log, loadert_, static_cast<MovieHost*>(this));
}

void Player::createMovieLoader() {
  if (movieLoader_) return;
  loader_ = Control::make("loader", ControlKind::Movie);
  movieLoader_ =
      std::make_unique<MovieLoader>(p_.loop, p_.stage, *p_.sound, p_.log, loader_, static_cast<MovieHost*>(this));
  moviebytes_.clear();
}

void Player::raiseControls() {
  for (const char* name : {"panel_mc", "back"})
    if (auto c = p_.stage.root().childShared(name)) p_.stage.putOnTop(c);
}

Control* Player::panel() const { return p_.stage.root().child("panel_mc"); }
Control* Player::sharedBack() const { return p_.stage.root().child("back"); }

std::optional<std::filesystem::path> Player::findMovie(const std::string& moviePath) const {
  std::vector<std::filesystem::path> places{p_.paths.storage / moviePath};
  for (const std::string& root : p_.settings.removable_roots)
    places.push_back(std::filesystem::path(root) / "Android" / "data" / p_.settings.package_id / "files" / moviePath);
  for (const auto& place : places)
    if (files::exists(place) && !files::isDirectory(place)) return place;
  return std::nullopt;
}

void Player::endOpening() {
  if (openingEnded_) openingEnded_();
}

void Player::loadmovie(const std::string& moviePath, const std::string& testId, bool seekBar) {
  endOpening();
  ++opening_;
  backmenu_ = shell_.currentLabel();
  shell_.goToScreen("loader");
  moviePath_ = moviePath;
  seekbarflag_ = seekBar;
  testid_ = testId;
  clock_.start();
  createMovieLoader();
  removeNotice();

  std::string error;
  const auto file = findMovie(moviePath);
  if (file) {
    if (auto bytes = files::readAll(*file, error, movie_limits::kMaxFileBytes)) moviebytes_ = std::move(*bytes);
    else p_.log.trace("LOG ERROR: movie " + moviePath + ": " + error);
  } else {
    p_.log.trace("LOG ERROR: movie " + moviePath + " is in none of the content places");
  }

  Stage& s = p_.stage;
  s.putOnTop(loader_);
  raiseControls();
  if (Control* pnl = panel()) pnl->y = seekBar ? kPanelYWithSeekBar : kPanelYWithoutSeekBar;
  if (Control* back = sharedBack()) back->y = seekBar ? kBackYWithSeekBar : kBackYWithoutSeekBar;

  if (file) {
    // A file that cannot be read or holds no movie fails in the load, with its notice.
    movieLoader_->load(std::move(moviebytes_), [this](bool ok, const std::string& why) { movieLoaded(ok, why); });
  } else {
    movieLoader_->unload();
    showNotice(kMovieMissing);
  }
  loader_->scaleX = loader_->scaleY = kMovieScale;
  loader_->x = kMovieX;
  loader_->y = kMovieY;
  moviebytes_.clear();
  moviebytes_.shrink_to_fit();

  // One handler per control and event, however many movies are opened.
  p_.binder.on(p_.binder.control(kKnob), PointerEventType::Press, "startSeek");
  p_.binder.click("panel_mc.ps_bt", "ps_bt_Clicked");
  p_.binder.click("panel_mc.ply_bt", "ply_bt_Clicked");
}

void Player::setupPlayerScreen() {
  p_.timeline.stop();
  p_.binder.click("panel_mc.updnbt", "updnbt_Clicked");
  // The toggle keeps its state between movies; the screen's fresh control takes it on.
  if (Control* toggle = p_.stage.root().child("panel_mc.updnbt")) toggle->frame = toggleState_;
  // The panel's own back control and the screens' shared one both lead back.
  p_.binder.click("panel_mc.back", "back_Clicked");
  p_.binder.click("back", "back_Clicked");
}

void Player::movieLoaded(bool ok, const std::string& error) {
  if (!ok) {
    p_.log.trace("LOG ERROR: movie " + moviePath_ + " did not load: " + error);
    showNotice(kMovieBroken);
    return;
  }
  p_.stage.frameListeners.add("trackPlayback", [this] { trackPlayback(); });
}

void Player::trackPlayback() {
  if (!movieLoader_ || !movieLoader_->loaded()) return;
  const int current = movieLoader_->currentFrame(), total = movieLoader_->totalFrames();
  if (total <= 0) return;
  // The movie rests on its last frame.
  if (current == total) movieLoader_->stop();
  if (Control* knob = p_.stage.root().child(kKnob)) knob->x = kSeekLength * current / total;
}

void Player::startSeek() {
  Control* knob = p_.stage.root().child(kKnob);
  if (!knob) return;
  p_.stage.releaseListeners.add("endSeek", [this](double, double) { endSeek(); });
  p_.stage.frameListeners.remove("trackPlayback");
  p_.stage.startDrag(*knob, Rect{0, knob->y, kSeekLength, 0}, /*lockX=*/false, /*lockY=*/true);
}

void Player::endSeek() {
  p_.stage.releaseListeners.remove("endSeek");
  p_.stage.stopDrag();
  Control* knob = p_.stage.root().child(kKnob);
  if (!knob || !movieLoader_ || !movieLoader_->loaded()) return;
  const double fraction = std::clamp(knob->x / kSeekLength, 0.0, 1.0);
  const int total = movieLoader_->totalFrames();
  movieLoader_->gotoAndPlay(std::max(1, static_cast<int>(std::floor(total * fraction))));
  p_.stage.frameListeners.add("trackPlayback", [this] { trackPlayback(); });
}

void Player::updnbt_Clicked() {
  Control* toggle = p_.stage.root().child("panel_mc.updnbt");
  if (toggleState_ == 1) {
    if (Control* pnl = panel()) pnl->y = kPanelYLowered;
    toggleState_ = 2;
  } else {
    if (Control* pnl = panel()) pnl->y = kPanelYWithSeekBar;
    toggleState_ = 1;
  }
  if (toggle) toggle->frame = toggleState_;
}

void Player::showNotice(const std::string& text) {
  if (!notice_) {
    notice_ = Control::make("player_notice", ControlKind::Text);
    notice_->font = "persian";
    notice_->fontSize = 40;
    notice_->color = 0xffffffff;
    notice_->fill = 0xf2203048;
    notice_->width = 640;
    notice_->height = 120;
    notice_->x = (p_.stage.width() - notice_->width) / 2;
    notice_->y = 240;
    notice_->interactive = false;
  }
  notice_->text = text;
  p_.stage.putOnTop(notice_);
  // The back controls stay above the notice, so the pupil can always leave.
  raiseControls();
}

void Player::removeNotice() {
  if (notice_) p_.stage.removeFromDisplay(notice_.get());
}

void Player::playerTeardown() {
  endOpening();
  clock_.stop();
  Stage& s = p_.stage;
  if (loadert_ && s.onDisplay(loadert_.get())) {
    rewardLoader_->unload();
    s.removeFromDisplay(loadert_.get());
  }
  if (loader_ && s.onDisplay(loader_.get())) {
    p_.sound->stopAll();
    movieLoader_->unload();
    s.frameListeners.remove("trackPlayback");
    s.removeFromDisplay(loader_.get());
  }
  if (Control* pnl = panel()) s.removeFromDisplay(pnl);
  if (Control* back = sharedBack()) s.removeFromDisplay(back);
  s.releaseListeners.remove("endSeek");
  s.stopDrag();
  removeNotice();
}

void Player::homeTeardown() {
  endOpening();
  clock_.stop();
  Stage& s = p_.stage;
  if (Control* pnl = panel()) s.removeFromDisplay(pnl);
  if (loader_ && s.onDisplay(loader_.get())) {
    s.removeFromDisplay(loader_.get());
    movieLoader_->unload();
    s.frameListeners.remove("trackPlayback");
  }
  if (loadert_ && s.onDisplay(loadert_.get())) {
    s.removeFromDisplay(loadert_.get());
    // Unloaded too, so no reward sound plays on after the pupil has gone home.
    rewardLoader_->unload();
  }
  // The shared back control was put on top by the player; left on the main menu it would
  // end the app at a tap.
  if (Control* back = sharedBack()) s.removeFromDisplay(back);
  s.releaseListeners.remove("endSeek");
  s.stopDrag();
  removeNotice();
}

void Player::evaluate(const std::array<double, 8>& numbers) {
  std::string line = "evaluate";
  for (double n : numbers) line += " " + fieldNumber(n);
  p_.log.trace(line);
  if (evaluate_) evaluate_(numbers);
}

void Player::homeClicked() { shell_.home_Clicked(); }

void Player::registerHandlers(HandlerRegistry& h) {
  clock_.registerHandlers(h);
  h.add("trackPlayback", [this] { trackPlayback(); });
  h.add("updnbt_Clicked", [this] { updnbt_Clicked(); });
  h.add("startSeek", [this] { startSeek(); });
  h.add("ps_bt_Clicked", [this] {
    if (movieLoader_) movieLoader_->stop();
  });
  h.add("ply_bt_Clicked", [this] {
    if (movieLoader_) movieLoader_->play();
  });
  h.declare("loadmovie");
  h.declare("movieLoaded");
  h.declare("endSeek");
}

std::optional<std::string> Player::field(const std::string& name) const {
  if (name == "backmenu") return backmenu_;
  if (name == "testid") return testid_;
  if (name == "seekbarflag") return std::string(seekbarflag_ ? "true" : "false");
  if (name == "moviePath") return moviePath_;
  if (name == "updnbt") return std::to_string(toggleState_);
  if (name == "opening") return std::to_string(opening_);
  if (name == "currentFrame")
    return movieLoader_ && movieLoader_->loaded() ? std::to_string(movieLoader_->currentFrame()) : std::string();
  if (name == "totalFrames")
    return movieLoader_ && movieLoader_->loaded() ? std::to_string(movieLoader_->totalFrames()) : std::string();
  return clock_.field(name);
}

void Player::fieldNames(std::vector<std::string>& out) const {
  for (const char* n :
       {"backmenu", "testid", "seekbarflag", "moviePath", "updnbt", "opening", "currentFrame", "totalFrames"})
    out.emplace_back(n);
  clock_.fieldNames(out);
}

}  // namespace kh
