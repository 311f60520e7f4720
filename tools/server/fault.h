// Faults the development server injects on request, so tests can see how clients cope.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kh::server {

struct Fault {
  enum class Kind { Status, Cut, Drop, Garbage, Delay, Stall, Refuse, Slow, IgnoreIfRange };
  Kind kind = Kind::Status;
  // status code, bytes before the cut or drop, garbage bytes, delay or stall in ms (0: the
  // longest stall), bytes per second of a slow link, or the validators a file's answer
  // carries when If-Range is ignored (Validators)
  std::int64_t value = 0;
  enum Validators : std::int64_t { ownValidators = 0, noValidators = 1, weakETag = 2 };
  std::int64_t times = 0;  // for the first `times` requests of its path only; 0: for every one
};

constexpr std::int64_t kMaxDelayMs = 30000;
constexpr std::int64_t kMaxStallMs = 60000;
constexpr std::int64_t kStallPrefixBytes = 16;  // bytes sent before a stall
constexpr std::int64_t kMaxGarbageBytes = 64 * 1024 * 1024;

// "status:CODE" (200..599: a 1xx is never a final answer), "cut:N", "drop:N", "garbage:N"
// (at most kMaxGarbageBytes), "delay:MS" (bounded to kMaxDelayMs), "stall" or "stall:MS"
// (bounded to kMaxStallMs; then the connection is closed), "refuse", "slow:BPS" (the body
// at BPS bytes a second, at least 1), "ignore-if-range" (a file's range is answered 206
// whatever If-Range says, with the file's own validators), "ignore-if-range:bare" (the same
// without ETag or Last-Modified), "ignore-if-range:weak" (the same with only a weak ETag);
// each may end in "@N" (N >= 1): for the first N requests only.
std::optional<Fault> parseFault(std::string_view entry);
std::string describeFault(const Fault& f);

}  // namespace kh::server
