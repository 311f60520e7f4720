#!/usr/bin/env bash
# Makes the local TLS files of the development server in OUTDIR, or checks the ones there:
#   ca.pem, ca.key            a self-signed CA that the app and the tests trust
#   server.pem, server.key    the server certificate for 127.0.0.1 / localhost, signed by that CA
#   other-ca.pem, other-ca.key, other-server.pem, other-server.key
#                             an unrelated CA and a server certificate signed by it, so tests can
#                             show that a peer with a certificate from another CA is refused
# A set that is whole is kept as it is: every file there, each key the key of its
# certificate, each server certificate valid for 127.0.0.1 under its own CA and not under
# the other. Anything else (a file missing, cut short, swapped, expired) makes the whole set
# anew, written beside it and moved into place. Runs of the script on one folder take turns.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
files=(ca.pem ca.key server.pem server.key other-ca.pem other-ca.key other-server.pem other-server.key)

command -v openssl >/dev/null || { echo "make-certs: openssl is not installed" >&2; exit 1; }
mkdir -p "$out"
exec 9>"$out/.make-certs.lock"
flock 9

# same_key CERT KEY: the key is the private half of the certificate's public key.
same_key() {
  local a b
  a=$(openssl x509 -in "$1" -noout -pubkey 2>/dev/null) || return 1
  b=$(openssl pkey -in "$2" -pubout 2>/dev/null) || return 1
  [ -n "$a" ] && [ "$a" = "$b" ]
}

# verifies CA CERT: CERT is valid today for 127.0.0.1 under CA alone.
verifies() {
  openssl verify -x509_strict -verify_ip 127.0.0.1 -CAfile "$1" "$2" >/dev/null 2>&1
}

# whole DIR: prints why the set in DIR is not whole, or nothing.
whole() {
  local d=$1 f
  for f in "${files[@]}"; do
    [ -s "$d/$f" ] || { echo "$f is missing or empty"; return; }
  done
  for f in ca server other-ca other-server; do
    same_key "$d/$f.pem" "$d/$f.key" || { echo "$f.key is not the key of $f.pem"; return; }
  done
  verifies "$d/ca.pem" "$d/server.pem" || { echo "server.pem does not verify against ca.pem"; return; }
  verifies "$d/other-ca.pem" "$d/other-server.pem" || { echo "other-server.pem does not verify against other-ca.pem"; return; }
  if verifies "$d/other-ca.pem" "$d/server.pem"; then echo "the two CAs are one"; return; fi
}

why=$(whole "$out")
[ -n "$why" ] || exit 0
[ -e "$out/ca.pem" ] && echo "make-certs: $why; making the set anew"

work=$(mktemp -d "$out/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_ca NAME "SUBJECT": NAME.pem and NAME.key in $work
make_ca() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/$1.key" -out "$work/$1.pem" -days 3650 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

# make_server NAME CA: NAME.pem and NAME.key signed by CA, for 127.0.0.1 and localhost
make_server() {
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/$1.key" -out "$work/$1.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  cat > "$work/$1.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
  openssl x509 -req -in "$work/$1.csr" -CA "$work/$2.pem" -CAkey "$work/$2.key" \
    -CAcreateserial -out "$work/$1.pem" -days 825 -extfile "$work/$1.ext" 2>/dev/null
}

make_ca ca "/CN=kahkeshan development CA"
make_server server ca
make_ca other-ca "/CN=unrelated test CA"
make_server other-server other-ca
chmod 600 "$work"/*.key

why=$(whole "$work")
[ -z "$why" ] || { echo "make-certs: the new set is not whole: $why" >&2; exit 1; }
for f in "${files[@]}"; do
  mv -f "$work/$f" "$out/$f"
done
echo "make-certs: wrote ${files[*]} to $out"
