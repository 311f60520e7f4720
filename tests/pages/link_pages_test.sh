#!/usr/bin/env bash
# The four link pages as a browser shows them: each page, from the development server and
# from nginx with deploy/nginx.conf, is answered as text/html; charset=utf-8, and headless
# Chromium (trusting the development CA through a temporary NSS database) shows it rather
# than offering it as a download, with the document's direction right to left and, in its
# screenshot, the ink of the text against the right edge.
# Usage: link_pages_test.sh BUILD_DIR INK_SIDES_BIN
set -euo pipefail
build=$(cd "$1" && pwd)
ink_sides=$2
here=$(cd "$(dirname "$0")/.." && pwd)
for tool in chromium certutil curl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh --tests installs it)"; exit 1; }
done
tmp=$(mktemp -d /tmp/kh-pages.XXXXXX)
server_pid="" nginx_pid=""
cleanup() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
  [ -z "$nginx_pid" ] || { kill -QUIT "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; }
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
ca=$build/certs/ca.pem
root=$build/sample-content

# The browser's home holds the NSS database that trusts the development CA, and nothing else.
home=$tmp/home
mkdir -p "$home/.pki/nssdb"
certutil -N -d "sql:$home/.pki/nssdb" --empty-password
certutil -A -d "sql:$home/.pki/nssdb" -n "kahkeshan development CA" -t "C,," -i "$ca"
browser() {
  local sandbox=()
  # Chromium's sandbox refuses to start as root.
  [ "$(id -u)" != 0 ] || sandbox=(--no-sandbox)
  HOME=$home timeout 60 chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --no-proxy-server \
    "${sandbox[@]}" --user-data-dir="$(mktemp -d "$tmp/profile.XXXXXX")" "$@" 2>>"$tmp/chromium.log"
}

# Both servers on free loopback ports.
"$build/kahkeshan-server" --root "$root" --cert "$build/certs/server.pem" --key "$build/certs/server.key" \
  --port 0 --reports "$tmp/reports.sqlite" >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
for _ in $(seq 1 100); do grep -q '^listening on' "$tmp/server.out" && break; sleep 0.1; done
dev=https://127.0.0.1:$(sed -n 's/^listening on .*://p' "$tmp/server.out")
[ "$dev" != https://127.0.0.1: ] || fail "the development server did not start"
source "$here/support/nginx.sh"
start_nginx "$root" "$tmp/nginx" "$build"

pages=0
for server in "development server|$dev" "nginx|$base"; do
  IFS='|' read -r who url_base <<<"$server"
  for page in friend help sokhan about; do
    url=$url_base/panel/$page
    what="$page from the $who"
    type=$(curl -s --cacert "$ca" -o /dev/null -w '%{http_code} %{content_type}' "$url")
    [ "$type" = "200 text/html; charset=utf-8" ] || fail "$what: answered $type"

    dom=$(browser --dump-dom "$url")
    grep -q '<html lang="fa" dir="rtl">' <<<"$dom" || fail "$what: the browser shows no right-to-left page: ${dom:0:300}"
    grep -q '<h1>' <<<"$dom" || fail "$what: the browser shows no heading: ${dom:0:300}"
    if [ -n "$(ls -A "$home/Downloads" 2>/dev/null)" ]; then fail "$what: offered as a download"; fi

    shot=$tmp/$page-${who%% *}.png
    browser --window-size=800,600 --screenshot="$shot" "$url" >/dev/null
    [ -s "$shot" ] || fail "$what: no screenshot"
    sides=$("$ink_sides" "$shot")
    eval "$sides"
    # Lines of text begin at the right; the ink stands nearer the right edge than the left.
    [ "$lines" -ge 4 ] || fail "$what: $lines lines of text in the screenshot ($sides)"
    [ $((right_aligned * 10)) -ge $((lines * 9)) ] || fail "$what: lines do not end at the right ($sides)"
    [ $((left_aligned * 2)) -le "$lines" ] || fail "$what: lines begin at the left ($sides)"
    [ $((width - 1 - right)) -lt "$left" ] || fail "$what: the ink leans to the left ($sides)"
    pages=$((pages + 1))
  done
done
echo "$pages pages shown right to left by Chromium, from both servers"
