#!/usr/bin/env bash
# Makes the local TLS files of the development server in OUTDIR:
#   ca.pem, ca.key            a self-signed CA that the app and the tests trust
#   server.pem, server.key    the server certificate for 127.0.0.1 / localhost, signed by that CA
#   other-ca.pem, other-server.pem, other-server.key
#                             an unrelated CA and a server certificate signed by it, so tests can
#                             show that a peer with a certificate from another CA is refused
# Existing files are kept: the work is skipped when every file is already there.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
files=(ca.pem ca.key server.pem server.key other-ca.pem other-ca.key other-server.pem other-server.key)

all_present=1
for f in "${files[@]}"; do
  [ -s "$out/$f" ] || all_present=0
done
if [ "$all_present" = 1 ]; then
  # Keep the files but mark them up to date for the build.
  (cd "$out" && touch "${files[@]}")
  exit 0
fi

command -v openssl >/dev/null || { echo "make-certs: openssl is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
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

openssl verify -CAfile "$work/ca.pem" "$work/server.pem" >/dev/null
openssl verify -CAfile "$work/other-ca.pem" "$work/other-server.pem" >/dev/null

chmod 600 "$work"/*.key
for f in "${files[@]}"; do
  mv -f "$work/$f" "$out/$f"
done
echo "make-certs: wrote ${files[*]} to $out"
