#!/usr/bin/env bash
# Makes the arm64 root that the cross build compiles against and qemu runs the arm64
# binaries in: Debian's own arm64 packages of the libraries the app and its tests link
# (with everything they depend on), downloaded by apt and unpacked into ROOT.
# Usage: arm64-root.sh ROOT
#
# The packages are unpacked into a folder of their own instead of being installed as
# :arm64 packages beside the machine's: a library of both architectures must be of one
# version, so installing libssl3:arm64 would upgrade the machine's own libssl3, libc6 and
# a score of others under every other build on it whenever the machine's versions have
# left the archive. Nothing of the machine's packages changes here.
#
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh --arm64 adds it).
# The root holds libraries, headers and pkg-config and CMake files only: its programs are
# removed, since qemu looks for every path in the root first and would start an arm64
# /bin/sh in place of the machine's own when a test runs a shell command. libzip's CMake
# file asks that its three tools exist, so they stay (no test runs them).
set -euo pipefail
root=${1:?usage: arm64-root.sh ROOT}
[ "$(realpath -m "$root")" != / ] || { echo "the arm64 root must be a folder of its own" >&2; exit 1; }
packages=(
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfribidi-dev libdeflate-dev
  libcurl4-openssl-dev libssl-dev libzip-dev zipcmp zipmerge ziptool
  nlohmann-json3-dev libsqlite3-dev libgtest-dev libgmock-dev
)
want="with-dpkg-database-1 ${packages[*]}"
if [ -f "$root/.packages" ] && [ "$(cat "$root/.packages")" = "$want" ]; then
  echo "arm64 root up to date: $root"
  exit 0
fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "apt has no arm64 architecture: run scripts/install-deps.sh --arm64 first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kh-arm64-root.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/archives/partial" "$work/cache" "$work/state"
: >"$work/state/status"
# apt resolves as on an arm64 machine with nothing installed and only downloads, into
# folders of its own; the machine's dpkg database and locks are never touched.
apt_opts=(
  -o APT::Architecture=arm64 -o APT::Architectures=arm64
  -o Dir::State::status="$work/state/status" -o Dir::Cache="$work/cache"
  -o Dir::Cache::archives="$work/archives" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
)
echo "downloading the arm64 libraries for $root"
apt-get -q "${apt_opts[@]}" --download-only -y --no-install-recommends install "${packages[@]}" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }

root=$(realpath -m "$root")
staging="$root.staging"
rm -rf "$staging"
mkdir -p "$staging/var/lib/dpkg/info"
# Each package unpacked, and written into the root's own dpkg database as installed, with
# its file list under the root's path and its shlibs and symbols files: dpkg-shlibdeps,
# pointed at it (DPKG_ADMINDIR), finds the arm64 package of each library the app links.
db=$staging/var/lib/dpkg
echo 1 >"$db/info/format"  # info files of Multi-Arch: same packages are named pkg:arch
for deb in "$work"/archives/*.deb; do
  rm -rf "$work/control" && dpkg-deb -e "$deb" "$work/control"
  field() { sed -n "s/^$1: *//p" "$work/control/control" | head -n 1; }
  info=$(field Package)
  [ "$(field Multi-Arch)" != same ] || info="$info:$(field Architecture)"
  { sed '1a Status: install ok installed' "$work/control/control"; echo; } >>"$db/status"
  for f in shlibs symbols; do [ ! -f "$work/control/$f" ] || cp "$work/control/$f" "$db/info/$info.$f"; done
  dpkg-deb -X "$deb" "$staging" | sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d' -e "s|^|$root|" >"$db/info/$info.list"
done
touch "$db/available"
for dir in bin sbin usr/bin usr/sbin usr/libexec usr/games; do
  [ -d "$staging/$dir" ] || continue
  find "$staging/$dir" -mindepth 1 -maxdepth 1 ! -name zipcmp ! -name zipmerge ! -name ziptool -exec rm -rf {} +
done
echo "$want" >"$staging/.packages"
rm -rf "$root"
mv "$staging" "$root"
echo "arm64 root made: $root ($(ls "$work"/archives/*.deb | wc -l) packages)"
