#!/usr/bin/env bash
# Builds the movie fuzz target with clang's libFuzzer and runs it for a bounded time
# (default 60 s) from the seeds in tests/fuzz/movie/corpus. New inputs go to a working copy
# under the build folder, not into the tree. A crash leaves its input in
# $BUILD/artifacts/ and fails: fix it and keep the input in tests/fuzz/movie/regressions/.
# Without clang++ it says so and does nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" >/dev/null
work="$build/corpus"
mkdir -p "$work" "$build/artifacts"
echo "fuzz: movie_fuzz for ${seconds}s"
"$build/movie_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$work" tests/fuzz/movie/corpus tests/fuzz/movie/regressions \
  2>"$build/fuzz.log" || {
  tail -40 "$build/fuzz.log"
  echo "fuzz: movie_fuzz failed; inputs in $build/artifacts/"
  exit 1
}
grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz.log" || true
echo "fuzz: no crash"
