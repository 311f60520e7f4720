#!/usr/bin/env bash
# What a screen at rest costs: starts the development server and the windowed app under a
# virtual display (xvfb-run) with a fresh storage folder, waits until the app stands on
# the main menu with both start-up packages unpacked, lets it settle, then samples
# /proc/PID/stat and /proc/PID/status over a window (10 s by default) and prints the CPU
# time taken as a share of one core and the resident memory; the last line is a figure for
# bench/compare (goal: under 1% of a core and 80 MB).
#
#   bash bench/bench_rest.sh [BUILD_DIR]          (default: build)
#   REST_SECONDS=10 SETTLE_SECONDS=3 WINDOW_PICTURE=0 bash bench/bench_rest.sh
#   XVFB_SERVER_NUM=N     the first virtual display number to try (default 99, going down)
#
# Like scripts/run.sh under no display, the app saves its window's picture every 2 s
# (WINDOW_PICTURE=0 leaves that out). SDL's own variables (SDL_RENDER_DRIVER,
# SDL_FRAMEBUFFER_ACCELERATION) pass through to the app.
#
# Run by hand, like the other benchmarks; never part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
rest=${REST_SECONDS:-10}
settle=${SETTLE_SECONDS:-3}
for tool in xvfb-run; do
  command -v "$tool" >/dev/null || { echo "bench_rest: $tool is missing (apt-get install xvfb)"; exit 2; }
done
[ -x "$build/kahkeshan" ] || { echo "bench_rest: build the app first (bash scripts/build.sh)"; exit 2; }

work=$(mktemp -d)
server=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/kahkeshan-server" --root "$build/sample-content" --cert "$build/certs/server.pem" \
  --key "$build/certs/server.key" --port 0 --reports "$work/reports.sqlite" \
  >"$work/server.out" 2>/dev/null &
server=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out" | head -n1)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "bench_rest: the development server did not start"; exit 1; }

mkdir -p "$work/storage"
base=https://127.0.0.1:$port
# The app runs in the background of a shell inside the virtual display; that shell writes
# the app's process id and waits for it.
xvfb-run -a -n "${XVFB_SERVER_NUM:-99}" -s "-screen 0 1280x800x24" bash -c '
  "$@" >"'"$work"'/app.log" 2>&1 &
  echo $! >"'"$work"'/app.pid"
  wait' _ \
  "$build/kahkeshan" --storage "$work/storage" --appdir "$build/appdir" \
  --set content_server="$base" --set panel_server="$base" --set report_server="$base" \
  --set ca_file="$build/certs/ca.pem" \
  $([ "${WINDOW_PICTURE:-1}" = 0 ] || echo --window-picture "$work/window.png") &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/app.pid" ] && break
  sleep 0.05
done
app_pid=$(cat "$work/app.pid" 2>/dev/null || true)
[ -n "$app_pid" ] || { echo "bench_rest: the app did not start"; exit 1; }

# The main menu is reached and the start-up packages are in place when both folders exist
# under the content root and neither zip is left there. An app without the start-up
# package step stands on the main menu a few seconds after its start: after WAIT_SECONDS
# (15 by default) the measurement goes ahead with a note.
root="$work/storage/norvik/zir04"
ready=""
for _ in $(seq $((${WAIT_SECONDS:-15} * 10))); do
  kill -0 "$app_pid" 2>/dev/null || { echo "bench_rest: the app ended early"; cat "$work/app.log"; exit 1; }
  if [ -d "$root/tashvigh" ] && [ -d "$root/tizer" ] && [ ! -e "$root/tashvigh.zip" ] && [ ! -e "$root/tizer.zip" ]; then
    ready=1
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || echo "bench_rest: note: the start-up packages were not unpacked within ${WAIT_SECONDS:-15} s; measuring the main menu as it stands"
sleep "$settle"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$app_pid/status"; }
t0=$(cpu_ticks)
s0=$(date +%s.%N)
max_rss=0
for _ in $(seq $((rest * 10))); do
  rss=$(kb VmRSS)
  [ "$rss" -gt "$max_rss" ] && max_rss=$rss
  sleep 0.1
done
t1=$(cpu_ticks)
s1=$(date +%s.%N)
rss=$(kb VmRSS)
anon=$(kb RssAnon)
file=$(kb RssFile)
hwm=$(kb VmHWM)
awk -v t="$((t1 - t0))" -v hz="$ticks" -v a="$s0" -v b="$s1" -v rss="$rss" -v max="$max_rss" \
    -v anon="$anon" -v file="$file" -v hwm="$hwm" -v cores="$(nproc --all)" -v usable="$(nproc)" 'BEGIN {
  secs = b - a
  printf "at rest on the main menu for %.1f s: %.2f%% of one core (%d cores on this machine, %d of them usable here)\n", secs, 100 * t / hz / secs, cores, usable
  printf "resident: %.1f MB now, %.1f MB at most while resting (%.1f MB anonymous, %.1f MB file-backed), peak %.1f MB since start\n", rss / 1024, max / 1024, anon / 1024, file / 1024, hwm / 1024
  share = 100 * t / hz / secs
  mb = max * 1024 / 1e6
  printf "figure: windowed app at rest on the main menu | %.2f%% of a core, %.0f MB resident (%d cores, %d usable) | - | - | < 1%% of a core, < 80 MB | %s\n", share, mb, cores, usable, (share < 1 && mb < 80) ? "PASS" : "FAIL"
}'
if [ -n "${REST_LOG:-}" ]; then cp "$work/app.log" "$REST_LOG"; fi
