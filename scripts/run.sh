#!/usr/bin/env bash
# Installs what is missing, builds, starts the development server on 127.0.0.1:8443 with
# the sample content and opens the app's window against it (under a virtual display
# when there is none). Extra arguments go to the app (e.g. --fullscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=$(pwd)/${BUILD_DIR:-build}
port=${PORT:-8443}
storage=${STORAGE_DIR:-$HOME/.local/share/kahkeshan}
mkdir -p "$storage"
"$build/kahkeshan-server" --root "$build/sample-content" --cert "$build/certs/server.pem" \
  --key "$build/certs/server.key" --port "$port" --reports "$build/reports.sqlite" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
app=("$build/kahkeshan" --storage "$storage" --appdir "$build/appdir"
     --set content_server=https://127.0.0.1:$port --set panel_server=https://127.0.0.1:$port
     --set report_server=https://127.0.0.1:$port --set ca_file="$build/certs/ca.pem" "$@")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "${app[@]}"
else
  shot="$build/window.png"
  echo "No display: running under a virtual display (Xvfb). The window's picture is saved to"
  echo "$shot every 2 seconds; open it to see the app. Stop with Ctrl-C. To watch it live,"
  echo "run this on a machine with a display, or point a VNC server (e.g. x11vnc) at the virtual display."
  xvfb-run -a -s "-screen 0 1280x800x24" "${app[@]}" --window-picture "$shot"
fi
