#include "tools/studio/studio_cli_options.h"

#include <cstdio>

namespace kh::studio {

std::optional<CliOptions> CliOptions::parse(int argc, char** argv, const std::set<std::string>& known,
                                            const char* usage) {
  CliOptions out;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name.rfind("--", 0) != 0 || !known.count(name.substr(2))) {
      std::fprintf(stderr, "unknown option %s\nusage: %s\n", name.c_str(), usage);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\nusage: %s\n", name.c_str(), usage);
      return std::nullopt;
    }
    out.values_[name.substr(2)] = argv[i + 1];
  }
  return out;
}

std::string CliOptions::get(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

}  // namespace kh::studio
