/*
 * Turns a command's arguments into a map of option values, using the argument text of the command
 * table as the grammar. Parsing first collects the accepted and needed names from that text, then
 * walks argv in pairs, and last looks for needed names left out. The first failure prints one line
 * and the usage and gives no result. Values stay text until a caller asks for a number, so a bad
 * number shows only after parsing has succeeded.
 */
#include "tools/studio/studio_cli_options.h"

#include <cstdio>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "tools/studio/commands.h"
#include "tools/studio/whole_number.h"

namespace kh::studio {

namespace {

struct CommandOptions {
  std::set<std::string> known;
  std::vector<std::string> needed;  // in the order the usage shows them
};

// The options of every form of the command: each "--name" of its arguments, needed unless
// it is in brackets.
CommandOptions optionsOf(const std::string& command) {
  CommandOptions accepted;
  // The loop runs on after a match, so table rows that share a name pool their options.
  for (const StudioCommand& c : studioCommands()) {
    if (command != c.name) continue;
    std::istringstream words(c.arguments);
    std::string word;
    while (words >> word) {
      const bool optional = word[0] == '[';
      if (optional) word.erase(0, 1);
      if (word.rfind("--", 0) != 0) continue;
      // For "--fast]" the bracket is at 6, so 4 characters from 2 give "fast"; with no end mark
      // the huge count stops at the word's end.
      const std::string name = word.substr(2, word.find_first_of("] ", 2) - 2);
      accepted.known.insert(name);
      if (!optional) accepted.needed.push_back(name);
    }
  }
  return accepted;
}

}  // namespace

std::optional<CliOptions> CliOptions::parse(int argc, char** argv) {
  CliOptions out;
  out.command_ = argv[0];
  const CommandOptions accepted = optionsOf(out.command_);
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name.rfind("--", 0) != 0 || !accepted.known.count(name.substr(2))) {
      std::fprintf(stderr, "%s: unknown option %s\n", argv[0], name.c_str());
      commandUsage(out.command_);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: option %s needs a value\n", argv[0], name.c_str());
      commandUsage(out.command_);
      return std::nullopt;
    }
    // A repeated option keeps its last value, and a value may itself begin with "--".
    out.values_[name.substr(2)] = argv[i + 1];
  }
  for (const std::string& name : accepted.needed) {
    if (out.has(name)) continue;
    std::fprintf(stderr, "%s: --%s is needed\n", argv[0], name.c_str());
    commandUsage(out.command_);
    return std::nullopt;
  }
  return out;
}

// The fallback stands in only for an absent option; one given as empty text stays empty.
std::string CliOptions::get(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

std::optional<int> CliOptions::number(const std::string& name, int lo, int hi) const {
  const std::string text = get(name);
  const std::optional<int> n = wholeNumber(text);
  if (n && *n >= lo && *n <= hi) return n;
  // Bounds 1 and 19 read "from 1 to 19"; with the largest int as hi, just "from 1".
  const std::string range =
      "from " + std::to_string(lo) + (hi == std::numeric_limits<int>::max() ? "" : " to " + std::to_string(hi));
  std::fprintf(stderr, "%s: --%s must be a whole number %s, got '%s'\n", command_.c_str(), name.c_str(), range.c_str(),
               text.c_str());
  return std::nullopt;
}

}  // namespace kh::studio
