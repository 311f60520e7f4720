// The expectations of "expect": the screen, controls on the display, fields, files in
// app storage, the debug log and rows of the working database (opened read-only).
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/scenario/scenario_context.h"
#include "store/sqlite_db.h"

namespace kh {

namespace {

// Ten significant digits keep rounding noise out of the messages: 0.1 + 0.2 prints as 0.3.
std::string fmt(double v) {
  std::ostringstream ss;
  ss.precision(10);
  ss << v;
  return ss.str();
}

// The tolerance grows with b, the expected value, and never falls below 1e-6: for 0.5 it is
// 0.000001, for 2000 it is 0.002. The order of the arguments therefore matters.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) < 1e-6 * std::max(1.0, std::fabs(b)); }

// An expectation on one control of the display (w[2] names it).
ScenarioVerb controlExpectation(const char* name, std::size_t args, const char* usage,
                                std::function<bool(ScenarioContext&, Control&, const ScriptWords&, std::string&)> f) {
  // args counts the words after the expectation's name, so callers whose check reads w[3] pass 2.
  // f is copied into the returned verb, which outlives this call.
  return {name, args, usage, [f](ScenarioContext& c, const ScriptWords& w, std::string& why) {
            Control* ctl = c.pick(w[2]);
            // Every check built here fails when the control is missing, so f can rely on having
            // one.
            if (!ctl) {
              why = "no control '" + w[2] + "' on the display";
              return false;
            }
            return f(c, *ctl, w, why);
          }};
}

// Both forms need the control to be found: "hidden" fails for a control that is not on the
// display, where "absent" would pass.
ScenarioVerb visibility(const char* name, bool wantShown) {
  return controlExpectation(name, 1, wantShown ? "visible NAME" : "hidden NAME",
                            [wantShown](ScenarioContext& c, Control& ctl, const ScriptWords& w, std::string& why) {
                              bool shown = ctl.shownUnder(&c.platform->stage.root());
                              if (shown == wantShown) return true;
                              why = "'" + w[2] + "' is " + (shown ? "visible" : "hidden");
                              return false;
                            });
}

// Compares the control's own x or y field, not a place worked out on the stage. A planet's x
// therefore stays the same while the strip scrolls, because scrolling changes only the strip's
// scroll rectangle.
ScenarioVerb position(const char* name, bool x) {
  return controlExpectation(name, 2, x ? "x NAME V" : "y NAME V",
                            [x](ScenarioContext&, Control& ctl, const ScriptWords& w, std::string& why) {
                              double v = 0;
                              // A value that does not parse fails the expectation with its own
                              // message, so a typing error in the script is not mistaken for a
                              // wrong position.
                              if (!parseScriptNumber(w[3], v)) {
                                why = "bad number '" + w[3] + "'";
                                return false;
                              }
                              double actual = x ? ctl.x : ctl.y;
                              if (nearlyEqual(actual, v)) return true;
                              why = std::string(x ? "x" : "y") + " of '" + w[2] + "' is " + fmt(actual) +
                                    ", expected " + w[3];
                              return false;
                            });
}

// Counts the rows the query returns, not a number inside them: a "select count(*)" gives one row
// whatever it counted. To check for three records, select the records themselves and expect 3.
bool countRows(ScenarioContext& c, const ScriptWords& w, std::string& why) {
  long long want = 0;
  if (!parseScriptInt(w[3], want)) {
    why = "bad row count '" + w[3] + "'";
    return false;
  }
  // Read-only: an expectation never changes what it looks at.
  sql::Database db;
  if (!db.open(c.storage / "db" / "mirel.idf", sql::Database::Mode::ReadOnly)) {
    why = "cannot open the working database: " + db.lastError();
    return false;
  }
  sql::Statement st = db.prepare(w[2]);
  long long rows = 0;
  // A statement that could not be prepared is given the Error step at once, so the loop is skipped
  // and the message below reports the failure.
  sql::Statement::Step step = st.valid() ? st.step() : sql::Statement::Step::Error;
  for (; step == sql::Statement::Step::Row; step = st.step()) ++rows;
  // Tested before the count, since an error part way through leaves rows at a partial number that
  // might happen to match.
  if (step == sql::Statement::Step::Error) {
    why = "query failed: " + db.lastError();
    return false;
  }
  if (rows == want) return true;
  why = "query gave " + std::to_string(rows) + " rows, expected " + w[3];
  return false;
}

// Serves both "file" and "nofile"; the message tells the state that was found, which is the
// opposite of the wanted one.
bool fileExpectation(ScenarioContext& c, const ScriptWords& w, bool wantExists, std::string& why) {
  bool exists = files::exists(c.storage / w[2]);
  if (exists == wantExists) return true;
  why = "'" + w[2] + "' " + (exists ? "exists" : "does not exist") + " in app storage";
  return false;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each check returns true, or fills why and returns false.
const std::vector<ScenarioVerb>& expectations() {
  static const std::vector<ScenarioVerb> table = {
      {"exited", 0, "exited",
       [](ScenarioContext& c, const ScriptWords&, std::string& why) {
         if (c.platform->system->exited()) return true;
         why = "the app has not exited (screen '" + c.app->currentLabel() + "')";
         return false;
       }},
      {"screen", 1, "screen LABEL",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         std::string label = c.app->currentLabel();
         if (label == w[2]) return true;
         // The position is added because the label alone may not tell which timeline position the
         // app stands on.
         why = "screen is '" + label + "' (position " + std::to_string(c.platform->timeline.current()) +
               "), expected '" + w[2] + "'";
         return false;
       }},
      visibility("visible", true),
      visibility("hidden", false),
      {"count", 2, "count NAME N",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         long long want = 0;
         if (!parseScriptInt(w[3], want)) {
           why = "bad count '" + w[3] + "'";
           return false;
         }
         // Counts all the controls found under the name, where the expectations built by
         // controlExpectation() look at the single one that pick() gives. A count of 0 asks the
         // same as "absent".
         const auto n = static_cast<long long>(c.findAll(w[2]).size());
         if (n == want) return true;
         why = std::to_string(n) + " controls named '" + w[2] + "' are on the display, expected " + w[3];
         return false;
       }},
      {"absent", 1, "absent NAME",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         if (c.findAll(w[2]).empty()) return true;
         why = "'" + w[2] + "' is on the display";
         return false;
       }},
      controlExpectation("text", 2, "text NAME \"TEXT\"",
                         [](ScenarioContext&, Control& ctl, const ScriptWords& w, std::string& why) {
                           // The texts must be equal byte for byte, spaces and case included;
                           // printableBytes() shapes only the message.
                           if (ctl.text == w[3]) return true;
                           why = "text of '" + w[2] + "' is \"" + printableBytes(ctl.text) + "\", expected \"" +
                                 printableBytes(w[3]) + "\"";
                           return false;
                         }),
      controlExpectation("frame", 2, "frame NAME N",
                         [](ScenarioContext&, Control& ctl, const ScriptWords& w, std::string& why) {
                           long long n = 0;
                           if (!parseScriptInt(w[3], n)) {
                             why = "bad frame '" + w[3] + "'";
                             return false;
                           }
                           // Frames are whole numbers and compared exactly. For the carousel dots,
                           // 2 is the dot of the current planet and 1 any other.
                           if (ctl.frame == n) return true;
                           why = "frame of '" + w[2] + "' is " + std::to_string(ctl.frame) + ", expected " + w[3];
                           return false;
                         }),
      position("x", true),
      position("y", false),
      {"field", 2, "field NAME VALUE",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         auto value = c.app->field(w[2]);
         // An unknown name fails even when the expected value is empty, while a known but unset
         // field gives "" and can match it.
         if (!value) {
           why = "no field '" + w[2] + "'";
           return false;
         }
         if (*value == w[3]) return true;
         double a = 0, b = 0;
         // Numbers get a second chance after the exact comparison, so "0.20" matches "0.2". Both
         // sides must parse; otherwise only identical text passes.
         if (parseScriptNumber(*value, a) && parseScriptNumber(w[3], b) && nearlyEqual(a, b)) return true;
         why = "field '" + w[2] + "' is \"" + printableBytes(*value) + "\", expected \"" + printableBytes(w[3]) + "\"";
         return false;
       }},
      {"file", 1, "file PATH",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) { return fileExpectation(c, w, true, why); }},
      {"nofile", 1, "nofile PATH",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) { return fileExpectation(c, w, false, why); }},
      {"entries", 2, "entries DIR N",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         long long want = 0;
         if (!parseScriptInt(w[3], want)) {
           why = "bad count '" + w[3] + "'";
           return false;
         }
         // Everything in the folder counts, so a part file left behind shows.
         std::error_code ec;
         long long n = 0;
         std::string names;
         // Lists the folder itself without going down into subfolders, each of which counts as one
         // entry. With ec given, a folder that cannot be opened yields an empty loop instead of an
         // exception.
         for (const auto& e : std::filesystem::directory_iterator(c.storage / w[2], ec)) {
           ++n;
           names += " " + e.path().filename().string();
         }
         // A folder that cannot be opened leaves n at 0, so expecting 0 entries also passes when
         // the folder does not exist.
         if (ec && want != 0) {
           why = "cannot list '" + w[2] + "': " + ec.message();
           return false;
         }
         if (n == want) return true;
         why = "'" + w[2] + "' holds " + std::to_string(n) + " entries (" + names + " ), expected " + w[3];
         return false;
       }},
      {"log", 1, "log \"TEXT\"",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         if (c.platform->log.contains(w[2])) return true;
         why = "no log line contains \"" + printableBytes(w[2]) + "\"";
         return false;
       }},
      {"logcount", 2, "logcount \"TEXT\" N",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         long long want = 0;
         if (!parseScriptInt(w[3], want)) {
           why = "bad count '" + w[3] + "'";
           return false;
         }
         // Expecting 0 is the way to require that a text was not logged, which "log" cannot
         // express.
         const auto n = static_cast<long long>(c.platform->log.count(w[2]));
         if (n == want) return true;
         why = std::to_string(n) + " log lines contain \"" + printableBytes(w[2]) + "\", expected " + w[3];
         return false;
       }},
      {"rows", 2, "rows \"SQL\" N", countRows},
  };
  return table;
}

}  // namespace kh
