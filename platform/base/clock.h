// Time source of the event loop: the real monotonic clock in the app, a virtual clock in
// tests and scenarios, so long delays are tested without waiting. Times are microseconds.
#pragma once
#include <cstdint>

namespace kh {

using Micros = std::int64_t;
constexpr Micros kMicrosPerMs = 1000;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Micros now() const = 0;
  virtual bool isVirtual() const = 0;
  // Moves a virtual clock forward to t; the real clock ignores it.
  virtual void advanceTo(Micros t) = 0;
};

class RealClock final : public Clock {
 public:
  Micros now() const override;
  bool isVirtual() const override { return false; }
  void advanceTo(Micros) override {}
};

class VirtualClock final : public Clock {
 public:
  Micros now() const override { return now_; }
  bool isVirtual() const override { return true; }
  void advanceTo(Micros t) override {
    if (t > now_) now_ = t;
  }

 private:
  Micros now_ = 0;
};

}  // namespace kh
