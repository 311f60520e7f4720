/*
 * Replaces the binary's ordinary new and delete so that the bytes held are counted in two shared
 * atomics, the current total and its highest value. Both directions measure a block with
 * malloc_usable_size, so what is added for a block is what is later taken off. A meter remembers
 * the total at its construction and restarts the peak from there, so making a second meter also
 * resets what the first one reads.
 */
#include "alloc_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gHeld{0};
std::atomic<std::size_t> gPeak{0};

void* take(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  std::size_t now = gHeld += malloc_usable_size(p);
  std::size_t peak = gPeak.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {}
  return p;
}
void give(void* p) noexcept {
  if (!p) return;
  gHeld -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return take(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return take(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

namespace kh::test {

AllocMeter::AllocMeter() : base_(gHeld.load()) { gPeak = base_; }

std::size_t AllocMeter::peakAbove() const {
  std::size_t p = gPeak.load();
  return p > base_ ? p - base_ : 0;
}

}  // namespace kh::test
