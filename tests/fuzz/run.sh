#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time:
#   bash tests/fuzz/run.sh [SECONDS]      (per target; default 60)
# Targets (tests/fuzz/<name>/): movie (the movie parser and runtime), png (the PNG reader
# alone), zip (the zip reader and its raw central-directory names), install (archive bytes
# installed into a temporary folder), screen (the screen document loader), glyph (the glyph
# table). Each starts from its kept corpus and regressions; new inputs go to a working copy
# under the build folder, not into the tree. A failing input is left in
# $BUILD/artifacts/<target>/ and the run fails: fix it and keep the input in the target's
# regressions/ folder, which the unit tests replay. FUZZ_TARGETS="png zip" runs a few.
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

# target, seed folder, largest input, then libFuzzer flags or more seed folders (the first
# folder given to libFuzzer, the working copy, is the one it writes new inputs to)
targets=(
  "movie tests/fuzz/movie/corpus 65536"
  "png tests/fuzz/png/corpus 65536"
  "zip tests/fuzz/zip/corpus 65536"
  "install tests/fuzz/install/corpus 65536 tests/fuzz/zip/corpus"
  "screen tests/fuzz/screen/corpus 65536 -dict=tests/fuzz/screen/screen.dict"
  "glyph tests/fuzz/glyph/corpus 16384"
)
wanted=" ${FUZZ_TARGETS:-movie png zip install screen glyph} "
failed=()
for entry in "${targets[@]}"; do
  read -r name seeds maxlen extra <<<"$entry"
  [[ "$wanted" == *" $name "* ]] || continue
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  log="$build/$name.log"
  mkdir -p "$work" "$artifacts"
  # The targets' own files (the install target writes on every input), in memory where it can.
  base=${TMPDIR:-/tmp}
  if [ -w /dev/shm ]; then base=/dev/shm; fi
  scratch=$(mktemp -d "$base/kh-fuzz-$name.XXXXXX")
  echo "fuzz: ${name}_fuzz for ${seconds}s"
  # shellcheck disable=SC2086
  if KH_FUZZ_SCRATCH="$scratch" "$build/${name}_fuzz" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "$work" "$seeds" "tests/fuzz/$name/regressions" $extra 2>"$log"; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/fuzz: $name /" || true
  else
    tail -40 "$log"
    echo "fuzz: ${name}_fuzz failed; inputs in $artifacts/"
    failed+=("$name")
  fi
  rm -rf "$scratch"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: no failure"
