#!/usr/bin/env bash
# Installs what is missing, builds, then starts the development server with the sample
# content and opens the app's window against it (scripts/start-app.sh: the variables it
# reads, the port, the virtual display). Extra arguments go to the app (e.g. --fullscreen).
# Ctrl-C or SIGTERM during the build stops the build; a package install, once begun, is
# let finish.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The build runs in a session of its own, so a signal to this script alone stops all of it.
build_pid=""
stop_build() { [ -z "$build_pid" ] || kill -TERM -- "-$build_pid" 2>/dev/null || true; }
trap 'stop_build; exit 130' INT
trap 'stop_build; exit 143' TERM
setsid bash scripts/build.sh </dev/null &
build_pid=$!
wait "$build_pid"
build_pid=""
trap - INT TERM
exec bash scripts/start-app.sh "$@"
