#include "lessons/grading.h"

#include "catalogue/catalogue.h"
#include "platform/base/handler_registry.h"

namespace kh {

std::string gradeFor(double t, const std::array<double, 8>& a) {
  if (t < a[1]) return "4";
  if (a[2] <= t && t < a[3]) return "3";
  if (a[4] <= t && t < a[5]) return "2";
  if (t >= a[6]) return "1";
  // In a gap: the band the pupil reaches next by taking longer.
  if (t < a[2]) return "3";
  if (t < a[4]) return "2";
  return "1";
}

int starframe(const std::string& score) {
  if (score == "4") return 5;
  if (score == "3") return 4;
  if (score == "2") return 3;
  if (score == "1") return 2;
  return 1;
}

namespace {
std::mt19937 seededRandom(const Settings& settings) {
  if (settings.random_seed) return std::mt19937(*settings.random_seed);
  std::random_device entropy;
  return std::mt19937(entropy());
}
}  // namespace

Grading::Grading(Platform& platform, Player& player, ScoreStore& store, ShellCalls& shell)
    : p_(platform), player_(player), store_(store), shell_(shell), random_(seededRandom(platform.settings)) {
  player_.setEvaluateHandler([this](const std::array<double, 8>& numbers) { evaluate(numbers); });
  player_.setOpeningEndedHandler([this] { cancelReturn(); });
}

Grading::~Grading() {
  cancelReturn();
  player_.setEvaluateHandler(nullptr);
  player_.setOpeningEndedHandler(nullptr);
}

void Grading::evaluate(const std::array<double, 8>& numbers) {
  const std::string testid = player_.testid();
  // No attempt is stored twice, and none without a test id.
  if (testid.empty()) {
    p_.log.trace("evaluate ignored: the open movie has no test id");
    return;
  }
  if (gradedOpening_ == player_.opening()) {
    p_.log.trace("evaluate ignored: " + testid + " is already graded for this opening");
    return;
  }
  gradedOpening_ = player_.opening();

  ExerciseClock& clock = player_.clock();
  clock.stop();
  const int t = clock.timedone();
  p_.log.trace("timedone= " + std::to_string(t));
  myresult_ = gradeFor(t, numbers);
  p_.log.trace("myresult= " + myresult_);
  welldone();
  // The reward's first frame is drawn only after this event: the row is written before
  // the pupil sees any of it.
  store_.WriteScore(testid, myresult_);
  store_.readScore();
}

int Grading::chooseReward() {
  std::uniform_int_distribution<int> pick(1, kRewardMovies);
  return pick(random_);
}

void Grading::welldone() {
  const std::string relative =
      std::string(kContentRoot) + kRewardFolder + "t" + std::to_string(chooseReward()) + p_.settings.movie_ext;
  std::string error;
  // Only app storage holds the rewards (the start-up package unpacks them there). A file
  // larger than a movie may be is refused unread, as the player refuses it.
  const auto file = p_.paths.storage / relative;
  auto bytes = files::exists(file) ? files::readAll(file, error, movie_limits::kMaxFileBytes) : std::nullopt;
  if (!bytes && error.empty()) error = "no such file";
  const std::shared_ptr<Control>& holder = player_.loadert();
  if (bytes && holder && player_.reward()) {
    tashvighbytes_ = std::move(*bytes);
    p_.stage.putOnTop(holder);
    // A file that holds no movie leaves its one line in the log (the loader writes it);
    // the exercise stays in view.
    player_.reward()->load(std::move(tashvighbytes_), [this](bool ok, const std::string&) {
      if (!ok && player_.loadert()) p_.stage.removeFromDisplay(player_.loadert().get());
    });
    holder->scaleX = holder->scaleY = Player::kMovieScale;
    holder->x = Player::kMovieX;
    holder->y = Player::kMovieY;
  } else {
    p_.log.trace("LOG ERROR: reward movie " + relative + ": " + (bytes ? "no reward loader" : error));
  }
  tashvighbytes_.clear();
  tashvighbytes_.shrink_to_fit();

  // The return comes whether or not a reward shows; it applies the back rule to the label
  // current now, the player screen.
  cancelReturn();
  const std::string label = shell_.currentLabel();
  returnTask_ = p_.loop.delay(kReturnDelayMs, [this, label] {
    returnTask_ = 0;
    shell_.applyBackRule(label);
  });
}

void Grading::cancelReturn() {
  if (returnTask_ == 0) return;
  p_.loop.cancel(returnTask_);
  returnTask_ = 0;
}

void Grading::registerHandlers(HandlerRegistry& h) {
  h.add("welldone", [this] { welldone(); });
  h.declare("evaluate");
  h.declare("starframe");
}

std::optional<std::string> Grading::field(const std::string& name) const {
  if (name == "myresult") return myresult_;
  return std::nullopt;
}

void Grading::fieldNames(std::vector<std::string>& out) const { out.emplace_back("myresult"); }

}  // namespace kh
