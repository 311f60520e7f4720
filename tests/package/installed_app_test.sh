#!/usr/bin/env bash
# The installed app: `cmake --install` into a fresh prefix and the Debian package unpacked
# into a fresh root each run the app headless from there, with nothing of the build tree,
# to the main menu. Neither carries the development CA: against the development server the
# installed app verifies with the system's CA store and refuses it, where the build tree's
# app trusts it. The package is one a distribution takes: lintian finds no error, the
# desktop entry validates, each icon has the size its folder names, the binary is stripped
# with its debug symbols in the -dbgsym package, the documentation folder holds the
# copyright file and changelog, the dependencies come from dpkg-shlibdeps, and no build
# stamp or hidden file is shipped. Usage: installed_app_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/kh-install.XXXXXX)
server_pid=""
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The development server, signed by the development CA, on a free loopback port.
"$build/kahkeshan-server" --root "$build/sample-content" --cert "$build/certs/server.pem" \
  --key "$build/certs/server.key" --port 0 --reports "$tmp/reports.sqlite" >"$tmp/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 1 100); do grep -q '^listening on' "$tmp/server.out" && break; sleep 0.1; done
dev=https://127.0.0.1:$(sed -n 's/^listening on .*://p' "$tmp/server.out")
[ "$dev" != https://127.0.0.1: ] || fail "the development server did not start"

# against_dev_server BIN SCENARIO LABEL: BIN with its own CA setting against that server.
against_dev_server() {
  local storage
  storage=$(mktemp -d "$tmp/storage.XXXXXX")
  (cd "$tmp" && "$1" --headless --script "$here/$2" --storage "$storage" --set content_server="$dev" \
     --set panel_server="$dev" --set report_server="$dev") >"$tmp/run.log" 2>&1 ||
    { cat "$tmp/run.log"; fail "$3: $2"; }
  echo "$3: $2"
}
against_dev_server "$build/kahkeshan" trusts_development_ca.scn "build tree"

run_installed() {  # run_installed BIN LABEL
  local bin=$1 label=$2 storage
  storage=$(mktemp -d "$tmp/storage.XXXXXX")
  # The build tree is moved out of sight, so only the installed files can be found.
  if ! (cd "$tmp" && "$bin" --headless --script "$here/to_main_menu.scn" --storage "$storage" \
        --set content_server=https://127.0.0.1:9 --set panel_server=https://127.0.0.1:9); then
    echo "$label: the installed app did not reach the main menu"
    exit 1
  fi
  # Read the whole list first: grep -q leaving early would cut the app off mid-write.
  "$bin" --names >"$storage/names.txt"
  grep -qx "back_Clicked" "$storage/names.txt" || { echo "$label: --names lacks back_Clicked"; exit 1; }
  echo "$label: reached the main menu"
  against_dev_server "$bin" refuses_development_ca.scn "$label"
}

# 1. A relocatable install tree.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for f in bin/kahkeshan share/kahkeshan/appdir/assets/screens.json share/kahkeshan/appdir/db/mirel.idf \
         share/kahkeshan/appdir/banner/default.jpg \
         share/applications/kahkeshan.desktop share/icons/hicolor/256x256/apps/kahkeshan.png \
         share/doc/kahkeshan/copyright share/doc/kahkeshan/changelog.gz share/man/man1/kahkeshan.1.gz; do
  [ -e "$tmp/prefix/$f" ] || { echo "install tree lacks $f"; exit 1; }
done
# Nothing of the build alone: no CA or key, no stamp, no hidden file.
shipped=$(cd "$tmp/prefix" && find . -name '*.pem' -o -name '*.key' -o -name '*stamp*' -o -name '.*' ! -name .)
[ -z "$shipped" ] || fail "the install tree ships files of the build: $shipped"
# Every icon has the size its folder names.
for icon in "$tmp"/prefix/share/icons/hicolor/*/apps/kahkeshan.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  file "$icon" | grep -q "PNG image data, ${size%x*} x ${size#*x}," || fail "$icon is not $size: $(file -b "$icon")"
done
[ "$(ls -d "$tmp"/prefix/share/icons/hicolor/*/ | wc -l)" -ge 3 ] || fail "fewer than three icon sizes"
desktop-file-validate "$tmp/prefix/share/applications/kahkeshan.desktop" || fail "the desktop entry does not validate"
mv "$tmp/prefix" "$tmp/moved-prefix"  # relocatable: it works from wherever it lies
run_installed "$tmp/moved-prefix/bin/kahkeshan" "install tree"

# 2. The Debian package, unpacked into a temporary root.
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
deb=$(ls "$tmp"/pkg/kahkeshan_*.deb)
ddeb=$(ls "$tmp"/pkg/kahkeshan-dbgsym_*.ddeb)
# Dependencies found by dpkg-shlibdeps carry versions (libc6 is listed by no hand).
depends=$(dpkg-deb -f "$deb" Depends)
for d in "libc6 (>=" "libsdl2-2.0-0 (>=" "libcurl4 (>=" "fonts-noto-core" "ca-certificates"; do
  grep -qF "$d" <<<"$depends" || fail "the package's dependencies lack $d: $depends"
done
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || true
if grep -E '^E: ' "$tmp/lintian.txt"; then fail "lintian finds errors in the package"; fi
echo "lintian: $(grep -c '^[WIE]: ' "$tmp/lintian.txt" || true) remarks, no error"
dpkg-deb -x "$deb" "$tmp/root"
file "$tmp/root/usr/bin/kahkeshan" | grep -q ', stripped' || fail "the packaged binary is not stripped"
build_id=$(file "$tmp/root/usr/bin/kahkeshan" | sed -n 's/.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p')
dpkg-deb -c "$ddeb" | grep -q "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ||
  fail "the -dbgsym package lacks the debug symbols of build id $build_id"
if dpkg-deb -c "$deb" | grep -E '\.pem$|\.key$|stamp|/\.[^/]+$'; then fail "the package ships files of the build"; fi
grep -q '^Exec=kahkeshan' "$tmp/root/usr/share/applications/kahkeshan.desktop"
run_installed "$tmp/root/usr/bin/kahkeshan" "debian package"
