#!/usr/bin/env bash
# The arm64 stage of CI: the cross build (scripts/build-arm64.sh, the native build in
# build/ or $BUILD_DIR reused for its tools), then the unit, scenario and package tests of
# the arm64 build under qemu-aarch64-static.
#
# Left out under emulation: the tests on the real clock (RealClockLoop.*: they measure the
# loop's own timing, which emulation and a shared machine's load distort), and the
# layering checks (they read the source, the same for every architecture, and run in the
# native stage).
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-2}
bash scripts/build-arm64.sh
cd "${ARM64_BUILD_DIR:-build-arm64}"
ctest --output-on-failure -j "$JOBS" --timeout 600 -E '^(RealClockLoop\.|layering\.)'
