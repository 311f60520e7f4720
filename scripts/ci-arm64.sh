#!/usr/bin/env bash
# The arm64 stage of CI: the cross build (scripts/build-arm64.sh, the native build in
# build/ or $BUILD_DIR reused for its tools), then the arm64 build's unit, scenario and
# package tests under qemu-aarch64-static, $JOBS at a time (default 2; the build takes
# $JOBS or every core).
#
# Left out under emulation, as they test the build machine's side, the same for every
# target, and run in the native stage: the layering checks (they read the source), the
# certificate rules (build.cert_set), the run command (package.run_command: the desktop
# window and the development server) and the link pages in a browser (pages.*: the
# server, nginx and Chromium), the report service's tests (Reports*, Stores/ReportsTest.*:
# the school's receiver behind nginx, run from the native build); the fault soak (label soak), which drives the same download
# and install code as the native run, only slower. Left out too: the tests on the real
# clock (RealClockLoop.*: they measure the loop's own timing, which emulation distorts).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
bash scripts/build-arm64.sh
cd "${ARM64_BUILD_DIR:-build-arm64}"
ctest --output-on-failure -j "${TEST_JOBS:-2}" --timeout 600 -LE soak \
  -E '^(RealClockLoop\.|layering\.|build\.cert_set$|package\.run_command$|pages\.|Reports[A-Za-z]*\.|Stores/ReportsTest\.)'
