/*
 * Decides whether a request meets a fault, and which one. draw() keeps the only changing state, a
 * request count per path under a mutex, and passes the count to the static faultFor(), which
 * computes its answer from its arguments alone. parseRandomFaults builds the plan both work from.
 */
#include "tools/server/random_faults.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kh::server {

namespace {

// Scrambles the bits so that neighbouring inputs, such as successive request counts, give
// unrelated results. Unsigned overflow wraps by definition, so a seed means the same on every
// platform.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Written out instead of using std::hash, whose values may differ between libraries and would
// change what a seed draws.
std::uint64_t hashOf(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

std::optional<RandomFaultPlan> parseRandomFaults(std::string_view text) {
  auto first = text.find(':');
  // A missing first colon carries over into second, so one check covers both. Later colons belong
  // to the prefix: "7:20:/a:b" gives the prefix "/a:b".
  auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  RandomFaultPlan plan;
  auto seed = text.substr(0, first);
  auto percent = text.substr(first + 1, second - first - 1);
  plan.prefix = std::string(text.substr(second + 1));
  auto [e1, c1] = std::from_chars(seed.data(), seed.data() + seed.size(), plan.seed);
  auto [e2, c2] = std::from_chars(percent.data(), percent.data() + percent.size(), plan.percent);
  if (seed.empty() || c1 != std::errc() || e1 != seed.data() + seed.size() || percent.empty() || c2 != std::errc() ||
      e2 != percent.data() + percent.size() || plan.percent < 0 || plan.percent > 100 || plan.prefix.empty() ||
      plan.prefix[0] != '/')
    return std::nullopt;
  return plan;
}

std::optional<Fault> RandomFaults::faultFor(const RandomFaultPlan& plan, const std::string& path, std::uint64_t n,
                                            std::int64_t fileSize) {
  std::uint64_t h = mix(plan.seed ^ mix(hashOf(path) + n));
  // The remainder is 0 to 99, so 0 percent never draws a fault and 100 always does.
  if (static_cast<int>(h % 100) >= plan.percent) return std::nullopt;
  // Mixed again because the values that get here all have a low remainder, which would skew the
  // choice of kind.
  h = mix(h);
  // An empty file or unknown size counts as one byte, which keeps the ranges below from being
  // empty.
  const std::int64_t size = fileSize > 0 ? fileSize : 1;
  // Both ends are included: within(1000, 4000) takes a remainder of 3001 values.
  const auto within = [&](std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(mix(h) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  switch (h % 9) {
    case 0:
      return Fault{Fault::Kind::Cut, within(0, size - 1)};
    case 1:
      return Fault{Fault::Kind::Drop, within(0, size - 1)};
    case 2: {
      static constexpr std::int64_t kStatuses[] = {404, 500, 503, 206, 302, 403};
      return Fault{Fault::Kind::Status, kStatuses[mix(h) % 6]};
    }
    case 3:
      return Fault{Fault::Kind::Stall, within(1000, 4000)};
    // A slow link that takes a second or two for the whole body.
    case 4:
      // Without the floor of 1, a one-byte file divided by 2 would give a rate of 0.
      return Fault{Fault::Kind::Slow, std::max<std::int64_t>(1, size / within(1, 2))};
    case 5:
      return Fault{Fault::Kind::Refuse, 0};
    case 6:
      return Fault{Fault::Kind::Delay, within(100, 1500)};
    case 7:
      return Fault{Fault::Kind::Garbage, within(1, size)};
    default:
      return Fault{Fault::Kind::Cut, 0};  // headers only
  }
}

std::optional<Fault> RandomFaults::draw(const std::string& path, std::int64_t fileSize) {
  // Paths outside the prefix are not counted either.
  if (path.compare(0, spec_.prefix.size(), spec_.prefix) != 0) return std::nullopt;
  std::uint64_t n = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two requests for one path at the same time get different numbers; the lock is not held while
    // the fault is worked out.
    n = requests_[path]++;
  }
  auto fault = faultFor(spec_, path, n, fileSize);
  if (fault)
    std::fprintf(stderr, "random fault %s for %s (request %llu)\n", describeFault(*fault).c_str(), path.c_str(),
                 static_cast<unsigned long long>(n + 1));
  return fault;
}

}  // namespace kh::server
