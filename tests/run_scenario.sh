#!/usr/bin/env bash
# Runs one scenario file against its own development server on a free loopback port.
# Usage: run_scenario.sh APP SERVER BUILD_DIR FILE.scn
# Directives in the scenario file (lines starting with "#!"):
#   #!server off            start no server (every server address refuses connections)
#   #!server nginx          serve the same folder with nginx and deploy/nginx.conf instead
#                           of the development server (no fault injection there); the
#                           development server runs behind it as the report receiver
#   #!server-args ARGS...   extra arguments for the server (fault injection)
#   #!setup COMMAND...      a shell command run before the app, with STORAGE, APPDIR,
#                           STUDIO, BUILD and SERVER_ROOT set
#   #!set NAME=VALUE        a setting for the app (--set); $STORAGE and the others expand
#   #!after COMMAND...      a shell command run after the app has passed, with REPORTS (the
#                           receiver's SQLite file) and SERVER set as well; its failure
#                           fails the scenario
set -euo pipefail
app=$1 server=$2 build=$3 scenario=$4
export BUILD=$build APPDIR=$build/appdir STUDIO=$build/kahkeshan-studio
export STORAGE=$(mktemp -d /tmp/kh-scenario.XXXXXX)
export SERVER_ROOT=$build/sample-content
export SERVER=$server REPORTS=$STORAGE.reports.sqlite
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "${nginx_pid:-}" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$STORAGE" "$STORAGE".*
}
trap cleanup EXIT

server_on=1
server_kind=dev
server_args=()
app_sets=()
after=()
while IFS= read -r line; do
  case "$line" in
    "#!server off"*) server_on=0 ;;
    "#!server nginx"*) server_kind=nginx ;;
    "#!server-args "*) read -r -a extra <<<"${line#\#!server-args }"; server_args+=("${extra[@]}") ;;
    "#!setup "*) (cd "$STORAGE" && bash -c "${line#\#!setup }") ;;
    "#!set "*) app_sets+=(--set "$(eval "echo \"${line#\#!set }\"")") ;;
    "#!after "*) after+=("${line#\#!after }") ;;
  esac
done <"$scenario"

# nginx with the deployment's own configuration (tests/support/nginx.sh), the development
# server behind it as the report receiver; byte ranges are on.
source "$(dirname "$0")/support/nginx.sh"
start_nginx_with_ranges() {
  start_nginx "$SERVER_ROOT" "$STORAGE.nginx" "$build" "$receiver_port"
  local code
  code=$(curl -s -o /dev/null -w '%{http_code}' -r 0-15 --cacert "$build/certs/ca.pem" \
    "$base/korvane/zir04/tashvigh.zip" || true)
  [ "$code" = 206 ] || { echo "nginx answered a range with $code"; exit 1; }
}

# The development server on a free port: the content, panel and report server, or the
# report receiver behind nginx.
start_dev_server() {
  fifo=$STORAGE.fifo
  mkfifo "$fifo"
  "$server" --root "$SERVER_ROOT" --cert "$build/certs/server.pem" --key "$build/certs/server.key" \
    --port 0 --reports "$REPORTS" "${server_args[@]}" >"$fifo" 2>"$STORAGE.server.log" &
  server_pid=$!
  port=""
  exec 3<"$fifo"
  if read -r -t 10 first <&3; then port=${first##*:}; fi
  rm -f "$fifo"
  [ -n "$port" ] || { echo "the development server did not start"; cat "$STORAGE.server.log"; exit 1; }
  base="https://127.0.0.1:$port"
  # keep draining the server's stdout so it never blocks
  cat <&3 >/dev/null &
}

base="https://127.0.0.1:9"  # the discard port: nothing listens there
if [ "$server_on" = 1 ] && [ "$server_kind" = nginx ]; then
  start_dev_server
  receiver_port=$port
  start_nginx_with_ranges
elif [ "$server_on" = 1 ]; then
  start_dev_server
fi

# Screenshots land in the build folder, where they are kept to be looked at.
mkdir -p "$build/test-output/scenarios" && cd "$build/test-output/scenarios"
"$app" --headless --script "$scenario" --storage "$STORAGE" --appdir "$APPDIR" \
  --set content_server="$base" --set panel_server="$base" --set report_server="$base" \
  --set ca_file="$build/certs/ca.pem" "${app_sets[@]}"
for command in "${after[@]}"; do
  (cd "$STORAGE" && bash -c "$command") || { echo "FAIL after: $command"; exit 1; }
done
