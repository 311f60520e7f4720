#!/usr/bin/env bash
# Starts the development server with a build's sample content and opens the app's window
# against it, under a virtual display (Xvfb) when there is none. The second half of
# scripts/run.sh, for a build that is already made. Extra arguments go to the app.
#
# Reads: BUILD_DIR (the build folder, default build), PORT (the server's port, default 8443;
# when it is taken, a free port), STORAGE_DIR (the app's data,
# default $XDG_DATA_HOME/kahkeshan or ~/.local/share/kahkeshan), XVFB_DISPLAY (the first
# virtual display number tried, default 99), DISPLAY and WAYLAND_DISPLAY.
#
# The app is opened only once the server answers over TLS with the CA the app trusts. On
# Ctrl-C, SIGTERM or SIGHUP the app is stopped first, then the virtual display and the
# server, so the app never loses its display or its server while it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
for bin in kahkeshan kahkeshan-server; do
  [ -x "$build/$bin" ] || { echo "start-app: $build/$bin is missing (bash scripts/build.sh)"; exit 1; }
done
data=${XDG_DATA_HOME:-}
[ "${data:0:1}" = / ] || data=$HOME/.local/share
storage=${STORAGE_DIR:-$data/kahkeshan}
mkdir -p "$storage"
run=$(mktemp -d /tmp/kh-run.XXXXXX)

app_pid="" xvfb_pid="" server_pid=""
# stop PID: SIGTERM, then SIGKILL after 5 s.
stop() {
  local pid=$1 _
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
stop_all() {
  trap - INT TERM HUP EXIT
  stop "$app_pid"
  stop "$xvfb_pid"
  stop "$server_pid"
  rm -rf "$run"
}
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM
trap 'stop_all; exit 129' HUP
trap stop_all EXIT

# start_server PORT: the server listens (port holds its port), or false. It runs in a
# session of its own, so a Ctrl-C reaches it only through stop_all, after the app.
start_server() {
  : >"$run/server.out"
  setsid "$build/kahkeshan-server" --root "$build/sample-content" --cert "$build/certs/server.pem" \
    --key "$build/certs/server.key" --port "$1" --reports "$build/reports.sqlite" \
    >"$run/server.out" 2>>"$build/server.log" </dev/null &
  server_pid=$!
  local line _
  for _ in $(seq 1 100); do
    line=$(grep -m1 '^listening on ' "$run/server.out" || true)
    if [ -n "$line" ]; then port=${line##*:}; return 0; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  stop "$server_pid"
  server_pid=""
  return 1
}

port=""
wanted=${PORT:-8443}
if ! start_server "$wanted"; then
  echo "start-app: port $wanted is taken; the development server takes a free port"
  start_server 0 || { echo "start-app: the development server did not start ($(tail -n1 "$build/server.log"))"; exit 1; }
fi
base=https://127.0.0.1:$port
code=$(curl -s --noproxy '*' --max-time 5 --cacert "$build/certs/ca.pem" -o /dev/null -w '%{http_code}' "$base/" || true)
if [ "$code" != 200 ]; then
  echo "start-app: the development server on port $port does not answer over TLS with the build's CA; the app is not opened"
  exit 1
fi
echo "start-app: development server on $base (log: $build/server.log), app data in $storage"

# start_xvfb: a virtual display on the first free number from XVFB_DISPLAY on, in a session
# of its own; DISPLAY names it.
start_xvfb() {
  local first=${XVFB_DISPLAY:-99} n _
  for ((n = first; n < first + 10; n++)); do
    [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] || continue
    setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$run/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [ -S "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop "$xvfb_pid"
    xvfb_pid=""
  done
  echo "start-app: no virtual display could be started on :$first to :$((first + 9))"
  return 1
}

app=("$build/kahkeshan" --storage "$storage" --appdir "$build/appdir"
     --set content_server="$base" --set panel_server="$base" --set report_server="$base"
     --set ca_file="$build/certs/ca.pem")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  unset WAYLAND_DISPLAY
  start_xvfb
  shot=$build/window.png
  app+=(--window-picture "$shot")
  echo "No display: the app runs under a virtual display (Xvfb, $DISPLAY). The window's picture is"
  echo "saved to $shot every 2 seconds; open it to see the app. Stop with Ctrl-C. To watch it live,"
  echo "run this on a machine with a display, or point a VNC server (e.g. x11vnc) at $DISPLAY."
fi
# The app too runs in a session of its own: a Ctrl-C reaches this script alone, which ends
# the app, then what the app stands on.
setsid "${app[@]}" "$@" </dev/null &
app_pid=$!
rc=0
wait "$app_pid" || rc=$?
app_pid=""
exit "$rc"
