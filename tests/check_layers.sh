#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own. The layers, from
# the bottom: platform, store, content, lessons, report, app, frontend.
# Usage: check_layers.sh [SOURCE_ROOT]   (default: the project root)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(platform store content lessons report app frontend)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
bad=0
for own in "${layers[@]}"; do
  [ -d "$root/$own" ] || continue
  mine=$(rank "$own")
  while IFS= read -r -d '' file; do
    while IFS= read -r inc; do
      theirs=$(rank "$inc")
      if [ "$theirs" -gt "$mine" ]; then
        echo "${file#$root/} includes $inc/ (above $own/)"
        bad=1
      fi
    done < <(grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' "$file" | sed -E 's/.*"([a-z]+)\//\1/' | sort -u)
  done < <(find "$root/$own" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
if [ "$bad" = 0 ]; then echo "layers: every include points down or sideways"; fi
exit "$bad"
