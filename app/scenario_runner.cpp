/*
 * Plays a script against the app and stops at the first line that fails. runText cuts the script
 * into lines, tokenize turns each into words, and command acts on them or passes them to expect.
 * The "start" line builds the platform and then the app shell on top of it; apart from
 * "permission", the other commands are refused until that has happened. Commands that send input
 * drain the event loop before they return, so the next line sees their effects. A step reports
 * failure by returning false with the reason in why, which runText prints with the line number.
 */
#include "app/scenario_runner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/app_shell.h"
#include "platform/cp1252.h"
#include "build_settings.h"
#include "platform/platform.h"
#include "store/sqlite_db.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts the text only when strtod consumes all of it, so "12px" fails at the 'p'. The isfinite
// test turns down "inf", "nan" and overflowing input such as "1e999". v may be overwritten even
// when the result is false.
bool parseNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(v);
}

// The base is fixed at 10, so "010" is ten, while "0x10" and "1.5" are refused because parsing
// stops before the end of the text.
bool parseInt(const std::string& s, long long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0';
}

// Shows bytes readably in a failure line: printable ASCII as is, others as \xNN.
std::string printable(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: a byte from 0x80 up would be negative as a signed char and c >> 4
  // would index before the digit table. Byte 0xE9 gives digits 14 and 9, hence \xE9.
  for (unsigned char c : bytes) {
    // A backslash is escaped too, as \x5C, so that it can't be mistaken for the start of an
    // escape.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Every control with this name on the display, topmost last.
void collect(const Control& c, const std::string& name, std::vector<Control*>& out) {
  for (const auto& ch : c.children()) {
    // A match is listed before its own descendants, and siblings follow in child order. Both
    // searches that walk the list backwards depend on this order. The control passed in at the top
    // is not tested itself.
    if (ch->name() == name) out.push_back(ch.get());
    collect(*ch, name, out);
  }
}

std::string fmt(double v) {
  std::ostringstream ss;
  // Ten significant digits instead of the stream's default six, so 1234.5678 is not shown as
  // 1234.57 in a message about a small difference.
  ss.precision(10);
  ss << v;
  return ss.str();
}

}  // namespace

ScenarioRunner::ScenarioRunner(ScenarioOptions options) : options_(std::move(options)) {
  // Only the defaults are set here; the overrides from the options wait for startApp, which can
  // report a bad one as a script failure.
  settings_ = Settings::defaults();
}

ScenarioRunner::~ScenarioRunner() {
  // The app goes first because it was built on a reference to the platform. Both must be gone
  // before the storage folder is deleted. A folder supplied by the caller is left in place, and
  // the error_code overload keeps remove_all from throwing file system errors out of the
  // destructor.
  app_.reset();
  platform_.reset();
  if (ownStorage_) {
    std::error_code ec;
    fs::remove_all(storage_, ec);
  }
}

// A blank or comment line gives an empty list, which is a success; nullopt is returned just for an
// unclosed quote.
std::optional<std::vector<std::string>> ScenarioRunner::tokenize(const std::string& line, std::string& error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A '#' starts a comment only where a word could start: in a#b it is an ordinary character of
    // the word.
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < line.size()) {
          char e = line[i + 1];
          // The bound i + 3 guarantees that both digits exist before they are read. For \x41 the
          // byte is 4 * 16 + 1 = 65, the letter A. With fewer than two hex digits the backslash is
          // kept as it stands, as in other unknown escapes.
          if (e == 'x' && i + 3 < line.size() && hexValue(line[i + 2]) >= 0 && hexValue(line[i + 3]) >= 0) {
            word += static_cast<char>(hexValue(line[i + 2]) * 16 + hexValue(line[i + 3]));
            i += 4;
            continue;
          }
          if (e == '"' || e == '\\') {
            word += e;
            i += 2;
            continue;
          }
        }
        word += d;
        ++i;
      }
      if (!closed) {
        error = "unclosed quote";
        return std::nullopt;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    // A quoted "" reaches this point as an empty word and is kept, which lets a script expect an
    // empty text.
    words.push_back(word);
  }
  return words;
}

int ScenarioRunner::runFile(const fs::path& file) {
  // Binary mode hands the bytes over unchanged; the tokenizer treats a carriage return as a blank.
  std::ifstream in(file, std::ios::binary);
  std::ostream& out = options_.out ? *options_.out : std::cout;
  if (!in) {
    failure_ = "cannot read " + file.string();
    out << "FAIL 0: " << failure_ << "\n";
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return runText(ss.str());
}

// The app and the other state stay in the runner between calls, so a second script carries on
// where the first ended, though its line numbers start from 1 again.
int ScenarioRunner::runText(const std::string& script) {
  std::ostream& out = options_.out ? *options_.out : std::cout;
  std::istringstream in(script);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string why;
    auto words = tokenize(line, why);
    bool ok = words.has_value();
    // Lines without words are skipped here because command reads its first word unchecked.
    if (ok && !words->empty()) ok = command(*words, why);
    if (!ok) {
      failure_ = why;
      out << "FAIL " << number << ": " << why << "\n";
      out.flush();
      return 1;
    }
  }
  return 0;
}

bool ScenarioRunner::startApp(std::string& why) {
  if (app_) {
    why = "the app has already started";
    return false;
  }
  // The overrides must be in settings_ before the platform is built from it below.
  for (const auto& [k, v] : options_.settings)
    if (!settings_.set(k, v)) {
      why = "unknown setting or bad value: " + k;
      return false;
    }
  AppPaths paths = options_.paths;
  if (paths.appDir.empty()) paths.appDir = fs::path(KAHKESHAN_BUILD_DIR) / "appdir";
  if (paths.storage.empty()) {
    std::string pattern = (fs::temp_directory_path() / "kh-storage-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the name of the
    // folder it created.
    if (!::mkdtemp(pattern.data())) {
      why = "cannot make a storage folder";
      return false;
    }
    paths.storage = pattern;
    ownStorage_ = true;
  }
  // Set before the document is loaded, so the destructor can remove a temporary folder even when
  // loading fails.
  storage_ = paths.storage;
  std::string error;
  auto doc = Platform::loadDocument(paths, error);
  if (!doc) {
    why = error;
    return false;
  }
  // grant_ is handed over here, which is why "permission" is refused once the app exists.
  platform_ = std::make_unique<Platform>(settings_, paths, std::move(*doc), /*virtualClock=*/true, grant_);
  app_ = std::make_unique<AppShell>(*platform_);
  // The handler dereferences app_ without a check, so it is installed after the shell has been
  // created.
  platform_->loop.setFrameHandler([this] { app_->frameTick(); });
  app_->start();
  platform_->loop.drain();
  return true;
}

// "permission" and "start" are handled before the check on app_. Everything below that check may
// use platform_ and app_ freely, since startApp sets both.
bool ScenarioRunner::command(const std::vector<std::string>& w, std::string& why) {
  const std::string& cmd = w[0];
  // n counts the command word as well: need(2) asks for one argument, and the message reports n -
  // 1.
  auto need = [&](std::size_t n) {
    if (w.size() < n) {
      why = "'" + cmd + "' needs " + std::to_string(n - 1) + " argument(s)";
      return false;
    }
    return true;
  };
  if (cmd == "permission") {
    if (!need(2)) return false;
    if (app_) {
      why = "permission must come before start";
      return false;
    }
    if (w[1] != "grant" && w[1] != "deny") {
      why = "permission grant|deny";
      return false;
    }
    grant_ = w[1] == "grant";
    return true;
  }
  if (cmd == "start") return startApp(why);
  if (!app_) {
    why = "'" + cmd + "' before start";
    return false;
  }
  Platform& p = *platform_;
  auto findShown = [&](const std::string& name) -> Control* {
    std::vector<Control*> all;
    collect(p.stage.root(), name, all);
    // Searching from the back finds the topmost shown control when several share the name. Hidden
    // ones are passed over, so the result is null if none is shown.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if ((*it)->shownUnder(&p.stage.root())) return *it;
    return nullptr;
  };
  auto centre = [](Control* c, double& x, double& y) {
    Rect b = c->stageBounds();
    x = b.x + b.w / 2;
    y = b.y + b.h / 2;
  };
  if (cmd == "tick" || cmd == "wait") {
    // A bare "tick" means one frame. "wait" has no default and is turned down below when its count
    // is left out.
    long long n = cmd == "tick" ? 1 : 0;
    if (w.size() > 1 && (!parseInt(w[1], n) || n < 0)) {
      why = "bad count '" + w[1] + "'";
      return false;
    }
    // need(2) is sure to fail here and is called for the message it writes.
    if (cmd == "wait" && w.size() < 2) return need(2);
    if (cmd == "tick") p.loop.tickFrames(static_cast<int>(n));
    else p.loop.advance(n);
    return true;
  }
  if (cmd == "settle") {
    long long ms = options_.settleLimitMs;
    if (w.size() > 1 && !parseInt(w[1], ms)) {
      why = "bad limit '" + w[1] + "'";
      return false;
    }
    // Running into the limit is only a warning on stderr; the script goes on.
    if (!p.loop.settle(ms)) std::cerr << "settle: still busy after " << ms << " ms\n";
    return true;
  }
  if (cmd == "tap" || cmd == "press" || cmd == "release" || cmd == "drag") {
    if (!need(2)) return false;
    Control* c = findShown(w[1]);
    if (!c) {
      why = "no shown control '" + w[1] + "'";
      return false;
    }
    double x = 0, y = 0;
    centre(c, x, y);
    if (cmd == "tap") {
      p.stage.pointerDown(x, y);
      p.stage.pointerUp(x, y);
    } else if (cmd == "press") {
      // Only "press" stores this point, and later "drag" lines measure from it.
      pressX_ = x;
      pressY_ = y;
      p.stage.pointerDown(x, y);
    } else if (cmd == "release") {
      double dx = 0;
      if (w.size() > 2 && !parseNumber(w[2], dx)) {
        why = "bad offset '" + w[2] + "'";
        return false;
      }
      // The offset is added to the control's centre as it is now, not to the pressed point, so a
      // control moved by a drag is released at its new place.
      p.stage.pointerUp(x + dx, y);
    } else {
      double dx = 0, dy = 0;
      if (!need(4) || !parseNumber(w[2], dx) || !parseNumber(w[3], dy)) {
        // need has already written its own reason; why is still empty only when a number did not
        // parse.
        if (why.empty()) why = "drag NAME DX DY";
        return false;
      }
      // Offsets do not add up over several drags. After a press at (100, 50), "20 0" and then "40
      // 0" move the pointer to x = 120 and then 140.
      p.stage.pointerMove(pressX_ + dx, pressY_ + dy);
    }
    p.loop.drain();
    return true;
  }
  if (cmd == "swipe") {
    if (!need(2)) return false;
    int dir = w[1] == "right" ? 1 : w[1] == "left" ? -1 : 0;
    // Both vertical directions also yield 0, so the words are compared again to tell them from an
    // unknown one.
    if (dir == 0 && w[1] != "up" && w[1] != "down") {
      why = "swipe left|right|up|down";
      return false;
    }
    p.stage.swipe(dir);
    p.loop.drain();
    return true;
  }
  if (cmd == "key") {
    if (!need(2)) return false;
    bool cancelled = p.stage.key(w[1]);
    // The default action of the back key runs only when the stage did not report the key as
    // cancelled.
    if (w[1] == "back" && !cancelled) p.system->backKeyDefault();
    p.loop.drain();
    return true;
  }
  if (cmd == "net") {
    if (!need(2) || (w[1] != "on" && w[1] != "off")) {
      why = "net on|off";
      return false;
    }
    p.net.setOnline(w[1] == "on");
    p.loop.drain();
    return true;
  }
  if (cmd == "movie") {
    if (!need(2)) return false;
    if (w[1] == "home") {
      app_->home_Clicked();
      p.loop.drain();
      return true;
    }
    why = "movie " + w[1] + ": not built yet";
    return false;
  }
  if (cmd == "expect") return expect(w, why);
  if (cmd == "screenshot") {
    if (!need(2)) return false;
    if (!options_.screenshot) {
      why = "screenshots need the frontend";
      return false;
    }
    std::string error;
    fs::path png = w[1];
    if (png.has_parent_path()) {
      std::error_code ec;
      fs::create_directories(png.parent_path(), ec);
    }
    if (!options_.screenshot(p.stage, p.document, p.paths.assets(), w[1], error)) {
      why = "screenshot failed: " + error;
      return false;
    }
    return true;
  }
  if (cmd == "dump") {
    std::ostream& out = options_.out ? *options_.out : std::cout;
    out << dump() << "\n";
    return true;
  }
  why = "unknown command '" + cmd + "'";
  return false;
}

bool ScenarioRunner::expect(const std::vector<std::string>& w, std::string& why) {
  Platform& p = *platform_;
  if (w.size() < 2) {
    why = "expect what?";
    return false;
  }
  const std::string& what = w[1];
  // Returns a reference, so a missing word needs a string that outlives the call; the static empty
  // one serves for that.
  auto arg = [&](std::size_t i) -> const std::string& {
    static const std::string none;
    return i < w.size() ? w[i] : none;
  };
  auto needArgs = [&](std::size_t n) {
    if (w.size() < n) {
      why = "expect " + what + " needs more arguments";
      return false;
    }
    return true;
  };
  if (what == "exited") {
    if (p.system->exited()) return true;
    why = "the app has not exited (screen '" + app_->currentLabel() + "')";
    return false;
  }
  if (what == "screen") {
    if (!needArgs(3)) return false;
    std::string label = app_->currentLabel();
    if (label == arg(2)) return true;
    why = "screen is '" + label + "' (position " + std::to_string(p.timeline.current()) + "), expected '" + arg(2) + "'";
    return false;
  }
  std::vector<Control*> all;
  if (what == "visible" || what == "hidden" || what == "absent" || what == "text" || what == "frame" ||
      what == "x" || what == "y") {
    if (!needArgs(3)) return false;
    collect(p.stage.root(), arg(2), all);
  }
  // Unlike findShown, this falls back to the last match when none is shown, so that "hidden" and
  // the property checks can still examine a hidden control.
  auto pick = [&]() -> Control* {
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if ((*it)->shownUnder(&p.stage.root())) return *it;
    return all.empty() ? nullptr : all.back();
  };
  if (what == "visible" || what == "hidden") {
    Control* c = pick();
    if (!c) {
      why = "no control '" + arg(2) + "' on the display";
      return false;
    }
    bool shown = c->shownUnder(&p.stage.root());
    if (shown == (what == "visible")) return true;
    why = "'" + arg(2) + "' is " + (shown ? "visible" : "hidden");
    return false;
  }
  if (what == "absent") {
    // Stricter than "hidden", which needs the control to exist: here a single match anywhere in
    // the tree fails, shown or not.
    if (all.empty()) return true;
    why = "'" + arg(2) + "' is on the display";
    return false;
  }
  if (what == "text" || what == "frame" || what == "x" || what == "y") {
    if (!needArgs(4)) return false;
    Control* c = pick();
    if (!c) {
      why = "no control '" + arg(2) + "' on the display";
      return false;
    }
    if (what == "text") {
      if (c->text == arg(3)) return true;
      why = "text of '" + arg(2) + "' is \"" + printable(c->text) + "\", expected \"" + printable(arg(3)) + "\"";
      return false;
    }
    if (what == "frame") {
      long long n = 0;
      if (!parseInt(arg(3), n)) {
        why = "bad frame '" + arg(3) + "'";
        return false;
      }
      if (c->frame == n) return true;
      why = "frame of '" + arg(2) + "' is " + std::to_string(c->frame) + ", expected " + arg(3);
      return false;
    }
    double v = 0;
    if (!parseNumber(arg(3), v)) {
      why = "bad number '" + arg(3) + "'";
      return false;
    }
    double actual = what == "x" ? c->x : c->y;
    // The tolerance grows with the expected value but never drops below 1e-6: for 250 the
    // difference must be under 0.00025, for 0 under 0.000001.
    if (std::fabs(actual - v) < 1e-6 * std::max(1.0, std::fabs(v))) return true;
    why = what + " of '" + arg(2) + "' is " + fmt(actual) + ", expected " + arg(3);
    return false;
  }
  if (what == "field") {
    if (!needArgs(4)) return false;
    auto value = app_->field(arg(2));
    if (!value) {
      why = "no field '" + arg(2) + "'";
      return false;
    }
    if (*value == arg(3)) return true;
    double a = 0, b = 0;
    // Values that differ as text may still match as numbers, so "1.50" meets an expected "1.5".
    // Both sides must parse completely.
    if (parseNumber(*value, a) && parseNumber(arg(3), b) && std::fabs(a - b) < 1e-6 * std::max(1.0, std::fabs(b)))
      return true;
    why = "field '" + arg(2) + "' is \"" + printable(*value) + "\", expected \"" + printable(arg(3)) + "\"";
    return false;
  }
  if (what == "file" || what == "nofile") {
    if (!needArgs(3)) return false;
    bool exists = files::exists(storage_ / arg(2));
    if (exists == (what == "file")) return true;
    why = "'" + arg(2) + "' " + (exists ? "exists" : "does not exist") + " in app storage";
    return false;
  }
  if (what == "log") {
    if (!needArgs(3)) return false;
    if (p.log.contains(arg(2))) return true;
    why = "no log line contains \"" + printable(arg(2)) + "\"";
    return false;
  }
  if (what == "rows") {
    if (!needArgs(4)) return false;
    long long want = 0;
    if (!parseInt(arg(3), want)) {
      why = "bad row count '" + arg(3) + "'";
      return false;
    }
    sql::Database db;
    if (!db.open(storage_ / "db" / "mirel.idf", sql::Database::Mode::ReadWrite)) {
      why = "cannot open the working database: " + db.lastError();
      return false;
    }
    sql::Statement st = db.prepare(arg(2));
    long long rows = 0;
    // A statement that did not prepare is treated as a failed step, so bad SQL and an error midway
    // share the same report.
    sql::Statement::Step step = st.valid() ? st.step() : sql::Statement::Step::Error;
    // Counts result rows, not a value in them: a plain SELECT COUNT(*) gives one row whatever the
    // count is.
    for (; step == sql::Statement::Step::Row; step = st.step()) ++rows;
    if (step == sql::Statement::Step::Error) {
      why = "query failed: " + db.lastError();
      return false;
    }
    if (rows == want) return true;
    why = "query gave " + std::to_string(rows) + " rows, expected " + arg(3);
    return false;
  }
  why = "unknown expectation '" + what + "'";
  return false;
}

std::string ScenarioRunner::dump() const {
  using nlohmann::json;
  Platform& p = *platform_;
  json j;
  j["screen"] = app_->currentLabel();
  j["position"] = p.timeline.current();
  j["playing"] = p.timeline.playing();
  j["exited"] = p.system->exited();
  // A field without a value is written as "", so these keys are present in every dump.
  for (const char* f : {"index", "currentX", "timedone", "myresult", "username", "banner", "backmenu", "mydate"})
    j["fields"][f] = app_->field(f).value_or("");
  j["slots"] = app_->store().slots();
  // A std::function is used because the lambda has to call itself for the children.
  std::function<json(const Control&)> tree = [&](const Control& c) {
    json n;
    n["name"] = c.name();
    n["kind"] = controlKindName(c.kind());
    n["visible"] = c.visible;
    n["x"] = c.x;
    n["y"] = c.y;
    // The text is converted because the JSON library throws when it serialises a string that is
    // not valid UTF-8.
    if (!c.text.empty()) n["text"] = glyphBytesToUtf8(c.text);
    if (c.totalFrames > 1) n["frame"] = c.frame;
    for (const auto& ch : c.children()) n["children"].push_back(tree(*ch));
    return n;
  };
  j["display"] = tree(p.stage.root());
  return j.dump(1);
}

}  // namespace kh
