// Build settings of the app: server addresses, CA file, package id, movie extension,
// frame rate and removable-storage roots. Defaults are compiled in; the scenario runner
// and tests may override single values for servers on a chosen port.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kh {

struct Settings {
  std::string content_server;
  std::string panel_server;
  std::string report_server;
  std::string ca_file;
  std::string package_id;
  std::string movie_ext;
  int fps = 30;
  std::vector<std::string> removable_roots;
  // Seeds the app's random choices (the reward movie), so a test sees the same choices on
  // every run; unset, each run seeds from the system's entropy.
  std::optional<std::uint32_t> random_seed;

  static Settings defaults();
  // Sets one value by its setting name; returns false for an unknown name or bad value.
  bool set(const std::string& name, const std::string& value);
};

}  // namespace kh
