// The body of a libFuzzer target that runs one check of fuzz_checks.h: a violation is
// printed and aborts, so libFuzzer keeps the input as a crash.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#define KH_FUZZ_ABORT_ON(target, why)                              \
  do {                                                             \
    const std::string violation = (why);                           \
    if (!violation.empty()) {                                      \
      std::fprintf(stderr, "%s: %s\n", target, violation.c_str()); \
      std::abort();                                                \
    }                                                              \
  } while (0)
