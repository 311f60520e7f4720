#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest ($TEST_JOBS at once,
# default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
bash scripts/build.sh "$@"
build=${BUILD_DIR:-build}
cd "$build"
ctest --output-on-failure -j "${TEST_JOBS:-${JOBS:-$(nproc)}}" --timeout 600
