#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the app need; with --tests also what only
# the tests use (clang and its runtime libraries for the fuzz target, nginx for the static
# serving test, nginx never started as a service by the tests; PostgreSQL for the report
# receiver's store, whose tests run their own server in a temporary folder; Chromium and the
# NSS tools for the link pages in a browser; lintian and the desktop-file tools for the
# package; iproute2 for the tests that bring links up and down in a network namespace of
# their own). Does nothing when all of them are already there.
# With --arm64 instead: the cross toolchain and qemu of the arm64 build
# (scripts/build-arm64.sh), and the arm64 architecture in apt's lists, from which
# scripts/arm64-root.sh takes the arm64 libraries; no :arm64 package is installed.
set -euo pipefail
packages=(
  g++ cmake make pkg-config git ca-certificates curl openssl
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfribidi-dev libdeflate-dev fonts-noto-core
  xvfb xauth
  libcpp-httplib-dev libssl-dev libcurl4-openssl-dev
  libzip-dev zipcmp zipmerge ziptool zip unzip
  nlohmann-json3-dev libsqlite3-dev sqlite3 libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang libclang-rt-14-dev nginx postgresql chromium libnss3-tools lintian desktop-file-utils iproute2
    python3)
fi
arm64=0
if [ "${1:-}" = "--arm64" ]; then
  arm64=1
  packages=(crossbuild-essential-arm64 qemu-user-static binutils cmake make pkg-config)
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Others may be installing at the same time: a locked apt or dpkg is waited for, a while.
apt_get() {
  local try
  for try in $(seq 1 10); do
    $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" && return 0
    echo "apt-get $1 failed (try $try), waiting"
    sleep 10
  done
  return 1
}
need_update=0
if [ "$arm64" = 1 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "adding the arm64 architecture to apt"
    $sudo dpkg --add-architecture arm64
  fi
  ls /var/lib/apt/lists/*_binary-arm64_Packages* >/dev/null 2>&1 || need_update=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && [ "$need_update" = 0 ]; then
  echo "all packages present"
  exit 0
fi
apt_get update -qq
[ ${#missing[@]} -eq 0 ] || { echo "installing: ${missing[*]}"; apt_get install -y -qq --no-install-recommends "${missing[@]}"; }
