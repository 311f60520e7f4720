// Faults drawn at random for the requests of a path prefix, for soak tests: each GET of a
// file below the prefix is answered with a fault at the given percentage, its kind and size
// drawn from the seed, the path and how many times that path was asked for before, so a run
// with the same seed and the same requests per path meets the same faults whatever order
// the requests come in. Each fault drawn is written to the server's log.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/server/fault.h"

namespace kh::server {

struct RandomFaultPlan {
  std::uint64_t seed = 0;
  int percent = 0;     // 0..100
  std::string prefix;  // request paths starting with it
};

// "SEED:PERCENT:PREFIX", the prefix starting with '/'.
std::optional<RandomFaultPlan> parseRandomFaults(std::string_view text);

class RandomFaults {
 public:
  explicit RandomFaults(RandomFaultPlan plan) : spec_(std::move(plan)) {}
  // The fault for this request of a file of fileSize bytes, or none. Safe from any thread.
  std::optional<Fault> draw(const std::string& path, std::int64_t fileSize);

  // The fault for the n-th request (from 0) of the path: what draw() hands out.
  static std::optional<Fault> faultFor(const RandomFaultPlan& plan, const std::string& path, std::uint64_t n,
                                       std::int64_t fileSize);

 private:
  RandomFaultPlan spec_;
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> requests_;
};

}  // namespace kh::server
