// Parsing of "--name value" options for the commands of the studio. The options a command
// takes, and which of them it needs, are read from its arguments in the command table
// (commands.cpp), so the usage shown and the options accepted never disagree.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace kh::studio {

class CliOptions {
 public:
  // Reads argv[1..argc-1] as "--name value" pairs for the command argv[0]. A name the
  // command does not take, a name without a value or a needed option left out is an error,
  // printed to standard error with the command's usage.
  static std::optional<CliOptions> parse(int argc, char** argv);
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string get(const std::string& name, const std::string& fallback = {}) const;
  // The option's value as a whole number from lo to hi (no upper bound when hi is the
  // largest int); an error line otherwise (a value that is no number, has anything after
  // its digits or is out of range).
  std::optional<int> number(const std::string& name, int lo, int hi) const;

 private:
  std::string command_;
  std::map<std::string, std::string> values_;
};

}  // namespace kh::studio
