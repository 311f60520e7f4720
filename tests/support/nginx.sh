# Sourced by test scripts: start_nginx ROOT WORK BUILD [RECEIVER_PORT [REPORTS_PORTS]] runs
# Debian's nginx with the deployment's own configuration (deploy/nginx.conf) serving ROOT,
# its paths and port moved into the folder WORK, as the current user in the foreground, on a
# free loopback port (a port that is taken is tried again), with the certificate of
# BUILD/certs. Report uploads go to the development server's HTTPS receiver on
# RECEIVER_PORT when one is given, else to the upstream of kahkeshan-reports receivers, on
# the ports REPORTS_PORTS lists ("8444,8445") when given. It sets nginx_pid and base
# ("https://127.0.0.1:PORT"); the caller stops it with kill -QUIT.
start_nginx() {
  local root=$1 work=$2 build=$3 receiver=${4:-} reports=${5:-} here conf port tries code nginx
  local upstream=() p
  # Debian puts it in /usr/sbin, which a user's PATH often lacks.
  nginx=$(command -v nginx || true)
  [ -n "$nginx" ] || [ ! -x /usr/sbin/nginx ] || nginx=/usr/sbin/nginx
  [ -n "$nginx" ] || { echo "nginx is not installed (scripts/install-deps.sh --tests installs it)"; exit 1; }
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$work/temp"
  if [ -n "$receiver" ]; then
    upstream=(-e "s|proxy_pass http://kahkeshan_reports;|proxy_pass https://127.0.0.1:$receiver;|")
  fi
  if [ -n "$reports" ]; then
    upstream+=(-e '/^ *server 127\.0\.0\.1:[0-9]*;$/d')
    for p in ${reports//,/ }; do
      upstream+=(-e "/upstream kahkeshan_reports {/a\\    server 127.0.0.1:$p;")
    done
  fi
  for tries in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    conf=$work/nginx.conf
    sed -e "s|/run/nginx-kahkeshan.pid|$work/nginx.pid|" \
        -e "s|/var/log/nginx/kahkeshan-|$work/|" \
        -e "s|/var/lib/nginx/|$work/temp/|" \
        -e "s|listen 443 ssl;|listen 127.0.0.1:$port ssl;|" \
        -e "s|/etc/kahkeshan/tls/|$build/certs/|" \
        -e "s|root /srv/kahkeshan/content;|root $root;|" \
        "${upstream[@]}" \
        "$here/deploy/nginx.conf" >"$conf"
    "$nginx" -p "$work" -e "$work/error.log" -c "$conf" -g 'daemon off; master_process off;' \
      >>"$work/out.log" 2>&1 &
    nginx_pid=$!
    for _ in $(seq 1 50); do
      kill -0 "$nginx_pid" 2>/dev/null || break
      code=$(curl -s -o /dev/null -w '%{http_code}' --cacert "$build/certs/ca.pem" "https://127.0.0.1:$port/" || true)
      if [ "$code" = 204 ]; then
        base="https://127.0.0.1:$port"
        return 0
      fi
      sleep 0.1
    done
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  echo "nginx did not start"; cat "$work/error.log" 2>/dev/null; exit 1
}
