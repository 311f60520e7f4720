// Parsing of "--name value" options for the content commands of the studio.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kh::studio {

class CliOptions {
 public:
  // Reads argv[1..argc-1] as "--name value" pairs; any name not in `known` or a name
  // without a value is an error (printed to standard error with the usage line).
  static std::optional<CliOptions> parse(int argc, char** argv, const std::set<std::string>& known, const char* usage);
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string get(const std::string& name, const std::string& fallback = {}) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace kh::studio
