/*
 * Turns the text form of a fault into a Fault and back, keeping no state between calls. parseFault
 * peels off a trailing "@N" by calling itself on the rest, then tries the fixed words, then splits
 * name and number at the first colon and checks the range for that name. describeFault writes the
 * same grammar, so a parsed fault's text parses back to an equal fault.
 */
#include "tools/server/fault.h"

#include <algorithm>
#include <charconv>

namespace kh::server {

namespace {
// The number must fill the whole text: "12x" stops before the x and is refused, as are an empty
// string, a negative value and one too large for 64 bits.
std::optional<std::int64_t> number(std::string_view s) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}
}  // namespace

std::optional<Fault> parseFault(std::string_view entry) {
  // "cut:500@1" splits into "cut:500" and 1. In "cut:5@1@2" the inner call already returns a fault
  // with a count, so a second "@" is refused.
  if (auto at = entry.rfind('@'); at != std::string_view::npos) {
    auto times = number(entry.substr(at + 1));
    auto fault = parseFault(entry.substr(0, at));
    if (!times || *times < 1 || !fault || fault->times) return std::nullopt;
    fault->times = *times;
    return fault;
  }
  if (entry == "stall") return Fault{Fault::Kind::Stall, 0};
  if (entry == "refuse") return Fault{Fault::Kind::Refuse, 0};
  if (entry == "ignore-if-range") return Fault{Fault::Kind::IgnoreIfRange, Fault::ownValidators};
  // These have to match before the colon split below, where "bare" would fail as a number.
  if (entry == "ignore-if-range:bare") return Fault{Fault::Kind::IgnoreIfRange, Fault::noValidators};
  if (entry == "ignore-if-range:weak") return Fault{Fault::Kind::IgnoreIfRange, Fault::weakETag};
  auto colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view name = entry.substr(0, colon);
  auto v = number(entry.substr(colon + 1));
  if (!v) return std::nullopt;
  if (name == "status") {
    if (*v < 200 || *v > 599) return std::nullopt;
    return Fault{Fault::Kind::Status, *v};
  }
  if (name == "cut") return Fault{Fault::Kind::Cut, *v};
  if (name == "drop") return Fault{Fault::Kind::Drop, *v};
  if (name == "garbage") {
    if (*v > kMaxGarbageBytes) return std::nullopt;
    return Fault{Fault::Kind::Garbage, *v};
  }
  // Too long a wait is shortened, not refused: "delay:45000" becomes 30000 ms.
  if (name == "delay") return Fault{Fault::Kind::Delay, std::min(*v, kMaxDelayMs)};
  if (name == "stall") return Fault{Fault::Kind::Stall, std::min(*v, kMaxStallMs)};
  if (name == "slow") {
    if (*v < 1) return std::nullopt;
    return Fault{Fault::Kind::Slow, *v};
  }
  return std::nullopt;
}

std::string describeFault(const Fault& f) {
  if (f.times) {
    // Clearing the count in the copy ends the recursion after one level.
    Fault every = f;
    every.times = 0;
    return describeFault(every) + "@" + std::to_string(f.times);
  }
  switch (f.kind) {
    case Fault::Kind::Status:
      return "status:" + std::to_string(f.value);
    case Fault::Kind::Cut:
      return "cut:" + std::to_string(f.value);
    case Fault::Kind::Drop:
      return "drop:" + std::to_string(f.value);
    case Fault::Kind::Garbage:
      return "garbage:" + std::to_string(f.value);
    case Fault::Kind::Delay:
      return "delay:" + std::to_string(f.value);
    case Fault::Kind::Stall:
      // A value of 0 goes back to the bare word, which parses to 0 again.
      return f.value > 0 ? "stall:" + std::to_string(f.value) : "stall";
    case Fault::Kind::Slow:
      return "slow:" + std::to_string(f.value);
    case Fault::Kind::Refuse:
      return "refuse";
    case Fault::Kind::IgnoreIfRange:
      if (f.value == Fault::noValidators) return "ignore-if-range:bare";
      if (f.value == Fault::weakETag) return "ignore-if-range:weak";
      return "ignore-if-range";
  }
  return "?";
}

}  // namespace kh::server
