#!/usr/bin/env bash
# The run command's second half (scripts/start-app.sh) as a user meets it, with a real
# virtual display: when its port is taken it takes a free one and the app reaches that
# server; SIGTERM to the command, and Ctrl-C (SIGINT to its process group), stop the app,
# the display and the server, with no X error; a server the app could not verify is never
# followed by an app. Usage: run_command_test.sh BUILD_DIR [FIRST_DISPLAY]
set -euo pipefail
build=$(cd "$1" && pwd)
first_display=${2:-40}
here=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d /tmp/kh-runcmd.XXXXXX)
blocker=""
launcher=""
cleanup() {
  [ -z "$launcher" ] || kill -TERM -- "-$launcher" 2>/dev/null || true
  [ -z "$blocker" ] || kill "$blocker" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ ! -e "$tmp/out" ] || cat "$tmp/out"; exit 1; }
alive() { kill -0 "$1" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }

# A port that is taken: a development server of its own listens there.
"$build/kahkeshan-server" --root "$build/sample-content" --cert "$build/certs/server.pem" \
  --key "$build/certs/server.key" --port 0 --reports "$tmp/blocker.sqlite" >"$tmp/blocker.out" 2>/dev/null &
blocker=$!
for _ in $(seq 1 100); do grep -q '^listening on' "$tmp/blocker.out" && break; sleep 0.1; done
taken=$(sed -n 's/^listening on .*://p' "$tmp/blocker.out")
[ -n "$taken" ] || fail "the blocking server did not start"

# launch NAME [VAR=VALUE...]: the command in a process group of its own, as a terminal runs it.
launch() {
  local name=$1; shift
  : >"$tmp/out"
  # A terminal starts it with SIGINT at its default; a background job of this script would
  # have it ignored.
  env --default-signal=INT -u DISPLAY -u WAYLAND_DISPLAY "$@" XVFB_DISPLAY="$first_display" STORAGE_DIR="$tmp/storage-$name" \
    setsid bash "$here/scripts/start-app.sh" --window-picture "$tmp/$name.png" >"$tmp/out" 2>&1 </dev/null &
  launcher=$!
}
children() { ps -o pid= --ppid "$launcher" | tr -d ' '; }

# ends_on HOW: the app reaches its server on a free port; HOW stops everything cleanly.
ends_on() {
  local how=$1 want_status=$2 pids app="" p cmd rc
  launch "$how" BUILD_DIR="$build" PORT="$taken"
  for _ in $(seq 1 200); do
    [ -d "$tmp/storage-$how/norvik/zir04/tizer" ] && [ -s "$tmp/$how.png" ] && break
    alive "$launcher" || break
    sleep 0.1
  done
  [ -d "$tmp/storage-$how/norvik/zir04/tizer" ] || fail "$how: the app did not install the start-up packages from its server"
  grep -q "port $taken is taken" "$tmp/out" || fail "$how: no word of the taken port"
  pids=$(children)
  for p in $pids; do
    cmd=$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null || true)
    case $cmd in *"$build/kahkeshan "*) app=$p ;; esac
  done
  [ -n "$app" ] || fail "$how: no app among the command's processes"
  if grep -q "content_server=https://127.0.0.1:$taken" "/proc/$app/cmdline"; then fail "$how: the app was sent to the taken port"; fi
  [ "$(echo "$pids" | wc -w)" = 3 ] || fail "$how: $(echo "$pids" | wc -w) processes, not app, display and server"
  case $how in
    sigterm) kill -TERM "$launcher" ;;
    ctrl-c) kill -INT -- "-$launcher" ;;
  esac
  for _ in $(seq 1 150); do alive "$launcher" || break; sleep 0.1; done
  alive "$launcher" && fail "$how: the command goes on"
  rc=0; wait "$launcher" || rc=$?
  launcher=""
  [ "$rc" = "$want_status" ] || fail "$how: status $rc, not $want_status"
  for p in $pids; do alive "$p" && fail "$how: process $p ($(tr '\0' ' ' <"/proc/$p/cmdline")) was left running"; done
  if grep -Ei 'X Error|XIO|fatal IO error|BadWindow|BadDrawable' "$tmp/out"; then fail "$how: an X error"; fi
  echo "$how: app on a free port, all three processes stopped, no X error"
}
ends_on sigterm 143
ends_on ctrl-c 130

# A server whose certificate the app's CA does not verify: the app is never opened.
mkdir -p "$tmp/bad-build/certs"
for f in kahkeshan kahkeshan-server appdir sample-content; do ln -s "$build/$f" "$tmp/bad-build/$f"; done
cp "$build/certs/other-server.pem" "$tmp/bad-build/certs/server.pem"
cp "$build/certs/other-server.key" "$tmp/bad-build/certs/server.key"
cp "$build/certs/ca.pem" "$tmp/bad-build/certs/ca.pem"
launch unverified BUILD_DIR="$tmp/bad-build" PORT=0
rc=0; wait "$launcher" || rc=$?
launcher=""
[ "$rc" = 1 ] || fail "unverified: status $rc, not 1"
grep -q "the app is not opened" "$tmp/out" || fail "unverified: no word of the refusal"
[ ! -e "$tmp/storage-unverified/norvik" ] || fail "unverified: the app was opened"
echo "unverified: the app was not opened"
