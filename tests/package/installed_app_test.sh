#!/usr/bin/env bash
# The installed app: `cmake --install` into a fresh prefix and the Debian package unpacked
# into a fresh root each run the app headless from there, with nothing of the build tree,
# to the main menu. Usage: installed_app_test.sh BUILD_DIR
# KAHKESHAN_TARGET_RUNNER, when set, runs the app (a cross build's, through qemu).
set -euo pipefail
runner=()
[ -z "${KAHKESHAN_TARGET_RUNNER:-}" ] || runner=("$KAHKESHAN_TARGET_RUNNER")
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/kh-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

run_installed() {  # run_installed BIN LABEL
  local bin=$1 label=$2 storage
  storage=$(mktemp -d "$tmp/storage.XXXXXX")
  # The build tree is moved out of sight, so only the installed files can be found.
  if ! (cd "$tmp" && "${runner[@]}" "$bin" --headless --script "$here/to_main_menu.scn" --storage "$storage" \
        --set content_server=https://127.0.0.1:9 --set panel_server=https://127.0.0.1:9); then
    echo "$label: the installed app did not reach the main menu"
    exit 1
  fi
  # Read the whole list first: grep -q leaving early would cut the app off mid-write.
  "${runner[@]}" "$bin" --names >"$storage/names.txt"
  grep -qx "back_Clicked" "$storage/names.txt" || { echo "$label: --names lacks back_Clicked"; exit 1; }
  echo "$label: reached the main menu"
}

# 1. A relocatable install tree.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for f in bin/kahkeshan share/kahkeshan/appdir/assets/screens.json share/kahkeshan/appdir/db/mirel.idf \
         share/kahkeshan/appdir/banner/default.jpg share/kahkeshan/appdir/certs/ca.pem \
         share/applications/kahkeshan.desktop share/icons/hicolor/256x256/apps/kahkeshan.png; do
  [ -e "$tmp/prefix/$f" ] || { echo "install tree lacks $f"; exit 1; }
done
mv "$tmp/prefix" "$tmp/moved-prefix"  # relocatable: it works from wherever it lies
run_installed "$tmp/moved-prefix/bin/kahkeshan" "install tree"

# 2. The Debian package, unpacked into a temporary root.
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
deb=$(ls "$tmp"/pkg/kahkeshan_*.deb)
dpkg-deb -f "$deb" Depends | grep -q libsdl2-2.0-0 || { echo "package lacks its dependencies"; exit 1; }
dpkg-deb -x "$deb" "$tmp/root"
# The package's architecture is the one its binary was built for.
arch=$(dpkg-deb -f "$deb" Architecture)
machine=$(readelf -h "$tmp/root/usr/bin/kahkeshan" | sed -n 's/^ *Machine: *//p')
case "$arch:$machine" in
  amd64:*X86-64 | arm64:AArch64) ;;
  *) echo "debian package: an $arch package whose binary is for $machine"; exit 1 ;;
esac
grep -q '^Exec=kahkeshan' "$tmp/root/usr/share/applications/kahkeshan.desktop"
run_installed "$tmp/root/usr/bin/kahkeshan" "debian package"
