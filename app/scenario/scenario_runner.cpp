/*
 * Runs a script line by line against one ScenarioContext and stops at the first line that fails.
 * runFile hands the text to runText, which splits each line with tokenize, passes the words to
 * command, and then checks whether the line raised the count of wiring defects. command finds the
 * verb in the tables and calls its action with the context. That context lives as long as the
 * runner, so settings, the started app and the last press carry over from line to line and from
 * one runText call to the next. The control lookup and the number and byte helpers used by the
 * verbs are here too.
 */
#include "app/scenario/scenario_runner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/scenario/scenario_context.h"
#include "platform/base/defects.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

// Returns -1 for a character that is no hex digit, which lets tokenize test both digits of an
// escape before it uses them.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result points into the table itself, so it stays valid only because the tables are static
// and never change.
const ScenarioVerb* findVerb(const std::vector<ScenarioVerb>& table, const std::string& name) {
  for (const ScenarioVerb& v : table)
    if (v.name == name) return &v;
  return nullptr;
}

const std::vector<const std::vector<ScenarioVerb>*>& verbTables() {
  static const std::vector<const std::vector<ScenarioVerb>*> tables = {&runVerbs(), &inputVerbs(), &movieVerbs()};
  return tables;
}

}  // namespace

// The context keeps a reference to options_, so it must be given the member and not the parameter,
// which is already moved from.
ScenarioRunner::ScenarioRunner(ScenarioOptions options) : options_(std::move(options)) {
  std::ostream& out = options_.out ? *options_.out : std::cout;
  // Plain aggregate initialisation: the values follow the field order of ScenarioContext, so a
  // field added in the middle of that struct shifts them.
  ctx_ = std::make_unique<ScenarioContext>(
      ScenarioContext{options_, out, Settings::defaults(), {}, false, true, nullptr, nullptr, 0, 0});
}

// The app is built on the platform and goes first. The storage folder goes last, once nothing of
// the run is left to use it, and only if the start verb made it.
ScenarioRunner::~ScenarioRunner() {
  ctx_->app.reset();
  ctx_->platform.reset();
  if (ctx_->ownStorage) {
    std::error_code ec;
    fs::remove_all(ctx_->storage, ec);
  }
}

AppShell* ScenarioRunner::app() const { return ctx_->app.get(); }
Platform* ScenarioRunner::platform() const { return ctx_->platform.get(); }
const fs::path& ScenarioRunner::storage() const { return ctx_->storage; }

// An empty or comment-only line gives an empty list, not an error. Quotes and '#' count only where
// a word begins: a#b is one word, while a #b is the word a and a comment.
std::optional<std::vector<std::string>> ScenarioRunner::tokenize(const std::string& line, std::string& error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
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
          // Both digits must exist and be valid: \x41 gives 4 * 16 + 1 = 65, the letter A. An
          // escape not recognised here or below keeps its backslash as ordinary text.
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
    // Also reached with an empty word, so "" counts as an argument and keeps the words after it in
    // their places.
    words.push_back(word);
  }
  return words;
}

int ScenarioRunner::runFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    failure_ = "cannot read " + file.string();
    ctx_->out << "FAIL 0: " << failure_ << "\n";
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return runText(ss.str());
}

int ScenarioRunner::runText(const std::string& script) {
  std::istringstream in(script);
  std::string line;
  int number = 0;
  // Defects counted before this run are not held against it. The first new one ends the run, so
  // comparing with this starting value is enough for every line.
  const std::uint64_t defectsBefore = wiringDefectCount();
  while (std::getline(in, line)) {
    ++number;
    std::string why;
    auto words = tokenize(line, why);
    bool ok = words.has_value();
    // Blank lines must not get through, because command reads the first word without checking that
    // there is one.
    if (ok && !words->empty()) ok = command(*words, why);
    // A control or handler name that does not exist is a defect of the app, never silence.
    if (ok && wiringDefectCount() != defectsBefore) {
      ok = false;
      why = "wiring defect: " + lastWiringDefect();
    }
    if (!ok) {
      failure_ = why;
      ctx_->out << "FAIL " << number << ": " << why << "\n";
      ctx_->out.flush();
      return 1;
    }
  }
  return 0;
}

// Word counts include the verb itself: "drag" takes 3 arguments and so needs 4 words. Surplus
// words are passed on for the action to use or ignore.
bool ScenarioRunner::command(const std::vector<std::string>& w, std::string& why) {
  const ScenarioVerb* verb = nullptr;
  for (const auto* table : verbTables())
    if ((verb = findVerb(*table, w[0]))) break;
  // "expect" is in none of the tables, so it has to be handled before the test for an unknown
  // command. Two words lead here, hence arguments + 2 below.
  if (w[0] == "expect") {
    if (!ctx_->app) {
      why = "'expect' before start";
      return false;
    }
    if (w.size() < 2) {
      why = "expect what?";
      return false;
    }
    verb = findVerb(expectations(), w[1]);
    if (!verb) {
      why = "unknown expectation '" + w[1] + "'";
      return false;
    }
    if (w.size() < verb->arguments + 2) {
      why = "usage: expect " + verb->usage;
      return false;
    }
    return verb->action(*ctx_, w, why);
  }
  if (!verb) {
    why = "unknown command '" + w[0] + "'";
    return false;
  }
  // This check is what lets the other actions use the app and the platform without testing for
  // null.
  if (!verb->beforeStart && !ctx_->app) {
    why = "'" + w[0] + "' before start";
    return false;
  }
  if (w.size() < verb->arguments + 1) {
    why = "usage: " + verb->usage;
    return false;
  }
  return verb->action(*ctx_, w, why);
}

std::string ScenarioRunner::usage() {
  std::string out;
  for (const auto* table : verbTables())
    for (const ScenarioVerb& v : *table) out += v.usage + "\n";
  for (const ScenarioVerb& v : expectations()) out += "expect " + v.usage + "\n";
  return out;
}

// ---- shared helpers of the verbs

namespace {
// Walks depth first, a control before its children and siblings in their order, which gives the
// "topmost last" order the callers rely on. The starting control itself is not matched.
void collect(const Control& c, const std::string& name, std::vector<Control*>& out) {
  for (const auto& ch : c.children()) {
    if (ch->name() == name) out.push_back(ch.get());
    collect(*ch, name, out);
  }
}
}  // namespace

std::vector<Control*> ScenarioContext::findAll(const std::string& name) const {
  std::vector<Control*> all;
  // "row.mark": the control inside each control of the first name ("k_d_f1m.a").
  const std::size_t dot = name.find('.');
  // Without a dot, substr(0, npos) is the whole name. Only the first dot splits, so "a.b.c" asks
  // each a for a child named "b.c".
  collect(platform->stage.root(), name.substr(0, dot), all);
  if (dot == std::string::npos) return all;
  std::vector<Control*> inner;
  for (Control* c : all)
    if (Control* child = c->child(name.substr(dot + 1))) inner.push_back(child);
  return inner;
}

// Searches from the back because the topmost control is last.
Control* ScenarioContext::findShown(const std::string& name) const {
  auto all = findAll(name);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->shownUnder(&platform->stage.root())) return *it;
  return nullptr;
}

Control* ScenarioContext::pick(const std::string& name) const {
  if (Control* shown = findShown(name)) return shown;
  auto all = findAll(name);
  return all.empty() ? nullptr : all.back();
}

// The whole word must be a number: "3px" stops at p and is refused, as are "nan", "inf" and a
// value too large for a double. v may be overwritten even when the result is false.
bool parseScriptNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(v);
}

// Base 10 is fixed, so "010" is ten and "0x10" is refused.
bool parseScriptInt(const std::string& s, long long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0';
}

// The loop takes unsigned bytes so that the shift gives an index from 0 to 15 for values above
// 0x7F too: 0xE9 becomes \xE9. A backslash is written as \x5C, so one in the output always begins
// an escape.
std::string printableBytes(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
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

}  // namespace kh
