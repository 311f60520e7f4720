// Verbs of the movie player: opening a movie as an item tap does, and what the open movie
// does by itself (its calls into the app, reaching its end, a tap on one of its areas).
#include "app/scenario/scenario_context.h"

namespace kh {

namespace {

bool openMovie(ScenarioContext& c, const ScriptWords& w, std::string& why) {
  if (w.size() < 5 || (w[4] != "seekbar" && w[4] != "noseekbar")) {
    why = "movie open PATH TESTID|\"\" seekbar|noseekbar";
    return false;
  }
  c.app->player().openMovie(w[2] + c.settings.movie_ext, w[3], w[4] == "seekbar");
  return true;
}

bool evaluate(ScenarioContext& c, const ScriptWords& w, std::string& why) {
  if (w.size() != 10) {
    why = "movie evaluate A1 A2 A3 A4 A5 A6 A7 A8";
    return false;
  }
  std::array<double, 8> numbers{};
  for (std::size_t i = 0; i < 8; ++i)
    if (!parseScriptNumber(w[i + 2], numbers[i])) {
      why = "bad number '" + w[i + 2] + "'";
      return false;
    }
  c.app->player().movieCallsEvaluate(numbers);
  return true;
}

bool tapArea(ScenarioContext& c, const ScriptWords& w, std::string& why) {
  if (w.size() < 3) {
    why = "movie tap AREA";
    return false;
  }
  MovieLoader* movie = c.app->player().movieLoader();
  Control* area = movie ? movie->area(w[2]) : nullptr;
  if (!area || !area->shownUnder(&c.platform->stage.root())) {
    why = "the open movie shows no area '" + w[2] + "'";
    return false;
  }
  // A real tap where the area is on the screen, routed through the display tree.
  Rect b = area->stageBounds();
  c.platform->stage.pointerDown(b.x + b.w / 2, b.y + b.h / 2);
  c.platform->stage.pointerUp(b.x + b.w / 2, b.y + b.h / 2);
  return true;
}

}  // namespace

const std::vector<ScenarioVerb>& movieVerbs() {
  static const std::vector<ScenarioVerb> verbs = {
      {"movie", 1,
       "movie open PATH TESTID seekbar|noseekbar | movie home | movie evaluate A1 .. A8 | movie end | movie tap AREA",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         bool ok = true;
         if (w[1] == "open") {
           ok = openMovie(c, w, why);
         } else if (w[1] == "home") {
           c.app->home_Clicked();
         } else if (w[1] == "evaluate") {
           ok = evaluate(c, w, why);
         } else if (w[1] == "end") {
           MovieLoader* movie = c.app->player().movieLoader();
           if (!movie || !movie->loaded()) {
             why = "no movie is open";
             return false;
           }
           movie->gotoLastFrame();
         } else if (w[1] == "tap") {
           ok = tapArea(c, w, why);
         } else {
           why = "movie open|home|evaluate|end|tap";
           return false;
         }
         c.platform->loop.drain();
         return ok;
       }},
  };
  return verbs;
}

}  // namespace kh
