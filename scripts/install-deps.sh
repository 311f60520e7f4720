#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the app need; with --tests also what only
# the tests use (clang and its runtime libraries for the fuzz target, nginx for the static
# serving test, nginx never started as a service by the tests; PostgreSQL for the report
# receiver's store, whose tests run their own server in a temporary folder; Chromium and the
# NSS tools for the link pages in a browser; lintian and the desktop-file tools for the
# package; iproute2 for the tests that bring links up and down in a network namespace of
# their own). Does nothing when all of them are already there.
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
  packages+=(clang libclang-rt-14-dev nginx postgresql chromium libnss3-tools lintian desktop-file-utils iproute2)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "all packages present"
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
