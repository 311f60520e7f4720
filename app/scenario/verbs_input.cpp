// Verbs of the pupil's input: taps, presses, releases and drags on named controls, the
// stage's swipe and keys.
#include "app/scenario/scenario_context.h"

namespace kh {

namespace {

// The centre of the part of a control that is shown (a list in a scroll window is pressed
// where the pupil sees it).
void centre(Control* c, double& x, double& y) {
  // With nothing of the control visible in its window, the full bounds serve instead, so there is
  // still a point to aim at. A box at x 10 with width 40 gives x 30.
  Rect b = c->shownBounds();
  if (b.w <= 0 || b.h <= 0) b = c->stageBounds();
  x = b.x + b.w / 2;
  y = b.y + b.h / 2;
}

// A pointer verb on a shown control: finds it and hands its centre to the action.
ScenarioVerb pointerVerb(const char* name, std::size_t args, const char* usage,
                         std::function<bool(ScenarioContext&, const ScriptWords&, double, double, std::string&)> act) {
  // The action is captured by value because the table keeps the verb long after this function
  // returns. w[1] exists as each verb built here asks for at least one argument.
  return {name, args, usage, [act](ScenarioContext& c, const ScriptWords& w, std::string& why) {
            Control* ctl = c.findShown(w[1]);
            if (!ctl) {
              why = "no shown control '" + w[1] + "'";
              return false;
            }
            double x = 0, y = 0;
            centre(ctl, x, y);
            if (!act(c, w, x, y, why)) return false;
            // Work queued by the input is run before the line counts as done, so the next line
            // sees its effect. A failed action returns before this.
            c.platform->loop.drain();
            return true;
          }};
}

}  // namespace

// Built once on first use and kept for the whole program; the runner holds the address of this
// table.
const std::vector<ScenarioVerb>& inputVerbs() {
  static const std::vector<ScenarioVerb> verbs = {
      pointerVerb("tap", 1, "tap NAME                     press, release and click at the centre of a shown control",
                  [](ScenarioContext& c, const ScriptWords&, double x, double y, std::string&) {
                    // Both events go to the same point. pressX and pressY are left alone, so a tap
                    // does not change where a later drag measures from.
                    c.platform->stage.pointerDown(x, y);
                    c.platform->stage.pointerUp(x, y);
                    return true;
                  }),
      pointerVerb("press", 1, "press NAME                   press at the centre of a shown control",
                  [](ScenarioContext& c, const ScriptWords&, double x, double y, std::string&) {
                    // Remembered for "drag", which measures from here.
                    c.pressX = x;
                    c.pressY = y;
                    c.platform->stage.pointerDown(x, y);
                    return true;
                  }),
      pointerVerb("release", 1, "release NAME [DX]            release at the centre of a shown control, DX to the side",
                  [](ScenarioContext& c, const ScriptWords& w, double x, double y, std::string& why) {
                    double dx = 0;
                    // The offset is optional and stays 0 without a third word. With the centre at
                    // (100, 50), "release NAME 30" lets go at (130, 50).
                    if (w.size() > 2 && !parseScriptNumber(w[2], dx)) {
                      why = "bad offset '" + w[2] + "'";
                      return false;
                    }
                    c.platform->stage.pointerUp(x + dx, y);
                    return true;
                  }),
      pointerVerb("drag", 3, "drag NAME DX DY              move the pressed pointer by DX, DY from the press",
                  [](ScenarioContext& c, const ScriptWords& w, double, double, std::string& why) {
                    // The control's present centre is ignored, since the control may have moved
                    // with the pointer. Offsets count from the press and do not add up: after a
                    // press at x 100, DX 10 and then DX 30 put the pointer at 110 and then 130.
                    // The named control must still be shown.
                    double dx = 0, dy = 0;
                    if (!parseScriptNumber(w[2], dx) || !parseScriptNumber(w[3], dy)) {
                      why = "drag NAME DX DY";
                      return false;
                    }
                    c.platform->stage.pointerMove(c.pressX + dx, c.pressY + dy);
                    return true;
                  }),
      {"pointer", 3, "pointer down|move|up X Y     the pointer at a point of the layout, on whatever lies there",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         // Coordinates are checked before the kind of event, so a bad number fails without
         // anything reaching the stage.
         double x = 0, y = 0;
         if (!parseScriptNumber(w[2], x) || !parseScriptNumber(w[3], y)) {
           why = "pointer down|move|up X Y";
           return false;
         }
         Stage& s = c.platform->stage;
         if (w[1] == "down") {
           // Recorded as "press" does, so that a "drag" can follow a press made by coordinates.
           c.pressX = x;
           c.pressY = y;
           s.pointerDown(x, y);
         } else if (w[1] == "move") {
           // X and Y are a point of the layout here, not an offset from the press as in "drag".
           s.pointerMove(x, y);
         } else if (w[1] == "up") {
           s.pointerUp(x, y);
         } else {
           why = "pointer down|move|up X Y";
           return false;
         }
         c.platform->loop.drain();
         return true;
       }},
      {"swipe", 1, "swipe left|right|up|down     the stage's swipe gesture",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         // Right is 1, left is -1, and up and down both go to the stage as 0. An unknown word
         // gives 0 as well, so the next test tells it from the two vertical ones.
         int dir = w[1] == "right" ? 1 : w[1] == "left" ? -1 : 0;
         if (dir == 0 && w[1] != "up" && w[1] != "down") {
           why = "swipe left|right|up|down";
           return false;
         }
         c.platform->stage.swipe(dir);
         c.platform->loop.drain();
         return true;
       }},
      {"key", 1, "key back | key OTHER         the OS back key or another key",
       [](ScenarioContext& c, const ScriptWords& w, std::string&) {
         // The stage gets the key first and its answer decides: the system's default for "back"
         // follows only if nothing cancelled it. Other keys have no default action here.
         bool cancelled = c.platform->stage.key(w[1]);
         if (w[1] == "back" && !cancelled) c.platform->system->backKeyDefault();
         c.platform->loop.drain();
         return true;
       }},
  };
  return verbs;
}

}  // namespace kh
