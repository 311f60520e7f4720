#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): the app, the server, the studio, the
# local certificates, the application directory and the sample content.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j "$jobs"
