#!/usr/bin/env bash
# Cross-builds the app for arm64 Linux phones and tablets into build-arm64/ (or
# $ARM64_BUILD_DIR) and makes its Debian package there (kahkeshan_<version>_arm64.deb):
# installs the cross toolchain and qemu, unpacks the arm64 libraries into
# build-arm64/arm64-root, builds the native studio and development server that the cross
# build runs (in build/, or $BUILD_DIR), then the app and its tests for arm64.
# Further arguments go to the cross build's cmake (e.g. -DKAHKESHAN_BUILD_TESTS=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
build=$(realpath -m "${ARM64_BUILD_DIR:-build-arm64}")
host=$(realpath -m "${BUILD_DIR:-build}")
jobs=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
bash scripts/install-deps.sh --arm64
bash scripts/arm64-root.sh "$build/arm64-root"

# The native tools: an existing native build is reused as it is configured.
[ -f "$host/CMakeCache.txt" ] || cmake -S . -B "$host" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$host" -j "$jobs" --target kahkeshan-studio kahkeshan-server

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-arm64.cmake" \
  -DKAHKESHAN_ARM64_ROOT="$build/arm64-root" -DKAHKESHAN_HOST_TOOLS="$host" \
  -DKAHKESHAN_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kahkeshan_*_arm64.deb
