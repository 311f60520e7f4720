#!/usr/bin/env bash
# The app's own command line, as a user meets it: --help and --version on standard output
# with status 0; a bad command line is one line on standard error with status 2; the
# windowed app keeps its data under $XDG_DATA_HOME and ends cleanly on SIGTERM.
# Usage: command_line_test.sh APP
set -euo pipefail
app=$1
tmp=$(mktemp -d /tmp/kh-cli.XXXXXX)
app_pid=""
trap '[ -z "$app_pid" ] || kill -9 "$app_pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# args | status | lines on stdout | lines on stderr | text stdout or stderr holds
cases=(
  "--help|0|+|0|--headless --script FILE"
  "-h|0|+|0|--version"
  "--version|0|1|0|kahkeshan 0."
  "--bogus|2|0|1|unknown option --bogus"
  "--storage|2|0|1|--storage needs a value"
  "--headless|2|0|1|--headless needs --script FILE"
  "--set nameonly|2|0|1|--set takes NAME=VALUE"
  "--set =1|2|0|1|--set takes NAME=VALUE"
  "stray|2|0|1|unexpected argument"
  "--set no_such_setting=1|2|0|1|unknown setting or bad value: no_such_setting"
  "--set fps=0|2|0|1|unknown setting or bad value: fps"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args status out_lines err_lines text <<<"$c"
  read -r -a argv <<<"$args"
  rc=0
  (cd "$tmp" && SDL_VIDEODRIVER=dummy "$app" "${argv[@]}" >"$tmp/out" 2>"$tmp/err") || rc=$?
  [ "$rc" = "$status" ] || fail "$args: status $rc, not $status ($(cat "$tmp/err"))"
  n_out=$(wc -l <"$tmp/out") n_err=$(wc -l <"$tmp/err")
  if [ "$out_lines" = + ]; then [ "$n_out" -gt 1 ] || fail "$args: $n_out lines on stdout"
  else [ "$n_out" = "$out_lines" ] || fail "$args: $n_out lines on stdout, not $out_lines"; fi
  [ "$n_err" = "$err_lines" ] || fail "$args: $n_err lines on stderr, not $err_lines: $(cat "$tmp/err")"
  grep -qF -- "$text" "$tmp/out" "$tmp/err" || fail "$args: no \"$text\" in $(cat "$tmp/out" "$tmp/err")"
done
echo "${#cases[@]} command lines answered as they should"

# The windowed app without --storage: its storage is $XDG_DATA_HOME/kahkeshan, made at
# start; SIGTERM ends it with status 0. A relative XDG_DATA_HOME is ignored, as the
# base-directory rules say.
for data in "$tmp/data" relative; do
  home=$tmp/home
  mkdir -p "$home"
  (cd "$tmp" && exec env HOME="$home" XDG_DATA_HOME="$data" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     "$app" --set content_server=https://127.0.0.1:9 --set panel_server=https://127.0.0.1:9 \
     >"$tmp/window.log" 2>&1) &
  app_pid=$!
  want=$tmp/data/kahkeshan
  [ "$data" = relative ] && want=$home/.local/share/kahkeshan
  for _ in $(seq 1 100); do
    [ -e "$want/norvik" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -e "$want/norvik" ] || { cat "$tmp/window.log"; fail "XDG_DATA_HOME=$data: no app storage in $want"; }
  [ ! -e "$tmp/relative" ] || fail "a relative XDG_DATA_HOME was used"
  kill -TERM "$app_pid"
  rc=0
  for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$app_pid" 2>/dev/null || fail "the app goes on 10 s after SIGTERM"
  wait "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" = 0 ] || { cat "$tmp/window.log"; fail "SIGTERM ended the app with status $rc"; }
  rm -rf "$home" "$tmp/data"
done
echo "the windowed app keeps its data in the user's data folder and ends on SIGTERM"
