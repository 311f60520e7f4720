#!/usr/bin/env bash
# The loop test of the certificate set: a build of the certificate rules (tests/certs) with
# -j gives a whole set from nothing, keeps a whole set untouched, and after any one of its
# files is removed, cut to half its length or swapped with its counterpart of the other pair, the next
# build gives a whole set again. "Whole" is judged here with openssl, apart from the
# script's own check. Usage: cert_set_test.sh [CMAKE_GENERATOR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
generator=${1:-Unix Makefiles}
tmp=$(mktemp -d /tmp/kh-certs.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
build=$tmp/build
certs=$build/certs
shipped=$build/appdir/certs/ca.pem
cmake -S "$here" -B "$build" -G "$generator" >/dev/null

rebuild() { cmake --build "$build" -j 8 >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }; }

fail() { echo "FAIL ($1): $2"; exit 1; }

# check WHAT: the set in $certs is whole and the shipped CA is its CA.
check() {
  local what=$1 n a b
  for n in ca server other-ca other-server; do
    a=$(openssl x509 -in "$certs/$n.pem" -noout -pubkey 2>/dev/null) || fail "$what" "$n.pem unreadable"
    b=$(openssl pkey -in "$certs/$n.key" -pubout 2>/dev/null) || fail "$what" "$n.key unreadable"
    [ "$a" = "$b" ] || fail "$what" "$n.key does not match $n.pem"
  done
  openssl verify -verify_ip 127.0.0.1 -CAfile "$certs/ca.pem" "$certs/server.pem" >/dev/null 2>&1 ||
    fail "$what" "server.pem does not verify against ca.pem"
  openssl verify -CAfile "$certs/other-ca.pem" "$certs/other-server.pem" >/dev/null 2>&1 ||
    fail "$what" "other-server.pem does not verify against other-ca.pem"
  ! openssl verify -CAfile "$certs/other-ca.pem" "$certs/server.pem" >/dev/null 2>&1 ||
    fail "$what" "server.pem verifies against the other CA"
  cmp -s "$certs/ca.pem" "$shipped" || fail "$what" "the application directory's CA is not ca.pem"
  [ ! -e "$build/appdir/certs/ca.key" ] || fail "$what" "a key lies in the application directory"
  [ "$(stat -c %a "$certs/ca.key")" = 600 ] || fail "$what" "ca.key is readable by others"
}

rebuild
check "first build"
before=$(cd "$certs" && sha256sum ./*.pem ./*.key)
rebuild
[ "$before" = "$(cd "$certs" && sha256sum ./*.pem ./*.key)" ] || fail "second build" "a whole set was made anew"

# counterpart FILE: the file of the same kind in the other pair.
counterpart() {
  case $1 in
    other-*) echo "${1#other-}" ;;
    */ca.pem) echo "$certs/other-ca.pem" ;;
    *) echo "$certs/other-$1" ;;
  esac
}

runs=0
for f in ca.pem ca.key server.pem server.key other-ca.pem other-ca.key other-server.pem other-server.key \
         "$shipped"; do
  path=$f
  [ "${f:0:1}" = / ] || path=$certs/$f
  for damage in remove cut swap; do
    case $damage in
      remove) rm -f "$path" ;;
      cut) truncate -s $(( $(stat -c %s "$path") / 2 )) "$path" ;;
      swap)
        other=$(counterpart "$f"); [ "${other:0:1}" = / ] || other=$certs/$other
        mv "$path" "$tmp/swap" && mv "$other" "$path" && mv "$tmp/swap" "$other" ;;
    esac
    rebuild
    check "$damage $(basename "$f")"
    runs=$((runs + 1))
  done
done
echo "$runs damaged sets, each whole again after one build"
