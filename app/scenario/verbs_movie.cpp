// Verbs of the open movie: its calls into the app.
#include "app/scenario/scenario_context.h"

namespace kh {

const std::vector<ScenarioVerb>& movieVerbs() {
  static const std::vector<ScenarioVerb> verbs = {
      {"movie", 1, "movie home | movie evaluate A1 .. A8 | movie end | movie tap AREA   the open movie acts",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         if (w[1] == "home") {
           c.app->home_Clicked();
           c.platform->loop.drain();
           return true;
         }
         why = "movie " + w[1] + ": not built yet";
         return false;
       }},
  };
  return verbs;
}

}  // namespace kh
