#include "lessons/grading.h"

#include "catalogue/catalogue.h"
#include "platform/base/handler_registry.h"

namespace kh {

namespace {
std::mt19937 seededRandom(const Settings& settings) {
  if (settings.random_seed) return std::mt19937(*settings.random_seed);
  std::random_device entropy;
  return std::mt19937(entropy());
}
}  // namespace

Grading::Grading(EventLoop& loop, DebugLog& log, const Settings& settings, const AppPaths& paths, Player& player,
                 ScoreStore& store, ShellCalls& shell)
    : loop_(loop),
      log_(log),
      settings_(settings),
      paths_(paths),
      player_(player),
      store_(store),
      shell_(shell),
      random_(seededRandom(settings)) {
  player_.setEvaluateHandler([this](const std::array<double, 8>& numbers) { evaluate(numbers); });
  player_.setOpeningEndedHandler([this] { cancelReturn(); });
}

Grading::~Grading() {
  cancelReturn();
  player_.setEvaluateHandler(nullptr);
  player_.setOpeningEndedHandler(nullptr);
}

void Grading::evaluate(const std::array<double, 8>& numbers) {
  const std::string testid = player_.testId();
  ExerciseClock& clock = player_.clock();
  // A refused evaluate leaves the clock running; stopping it keeps its count.
  const int running = clock.seconds();
  switch (model_.evaluate(testid, player_.opening(), running, numbers)) {
    case GradingModel::Verdict::NoTestId:
      log_.trace("evaluate ignored: the open movie has no test id");
      return;
    case GradingModel::Verdict::AlreadyGraded:
      log_.trace("evaluate ignored: " + testid + " is already graded for this opening");
      return;
    case GradingModel::Verdict::Graded:
      break;
  }
  clock.stop();
  log_.trace("timedone= " + std::to_string(running));
  const Grade grade = *model_.result();
  log_.trace("myresult= " + gradeText(grade));
  startReward();
  // The reward's first frame is drawn only after this event: the row is written before
  // the pupil sees any of it.
  store_.writeGrade(testid, grade);
  store_.readScore();
}

int Grading::chooseReward() {
  std::uniform_int_distribution<int> pick(1, kRewardMovies);
  return pick(random_);
}

void Grading::startReward() {
  const std::string relative =
      std::string(kContentRoot) + kRewardFolder + "t" + std::to_string(chooseReward()) + settings_.movie_ext;
  std::string error;
  // Only app storage holds the rewards (the start-up package unpacks them there). A file
  // larger than a movie may be is refused unread, as the player refuses it.
  const auto file = paths_.storage / relative;
  auto bytes = files::exists(file) ? files::readAll(file, error, movie_limits::kMaxFileBytes) : std::nullopt;
  if (!bytes && error.empty()) error = "no such file";
  if (!bytes) log_.trace("LOG ERROR: reward movie " + relative + ": " + error);
  else if (!player_.showReward(std::move(*bytes)))
    log_.trace("LOG ERROR: reward movie " + relative + ": no reward loader");

  // The return comes whether or not a reward shows; it applies the back rule to the label
  // current now, the player screen.
  cancelReturn();
  const std::string label = shell_.currentLabel();
  returnTask_ = loop_.delay(kReturnDelayMs, [this, label] {
    returnTask_ = 0;
    shell_.applyBackRule(label);
  });
}

void Grading::cancelReturn() {
  if (returnTask_ == 0) return;
  loop_.cancel(returnTask_);
  returnTask_ = 0;
}

void Grading::registerHandlers(HandlerRegistry& h) {
  h.add("welldone", [this] { startReward(); });
  h.declare("evaluate");
  h.declare("starframe");
}

std::optional<std::string> Grading::field(const std::string& name) const {
  if (name == "myresult") return model_.result() ? gradeText(*model_.result()) : std::string();
  return std::nullopt;
}

void Grading::fieldNames(std::vector<std::string>& out) const { out.emplace_back("myresult"); }

}  // namespace kh
