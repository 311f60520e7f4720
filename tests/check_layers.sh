#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own. The layers, from
# the bottom: platform, store, content, lessons, report, app, frontend. Inside platform/,
# each library may include only the libraries it links (table below); the bundle
# platform/platform.h stands above them all and nothing in platform/ includes it.
# Usage: check_layers.sh [SOURCE_ROOT]   (default: the project root)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(platform store content lessons report app frontend)
declare -A platform_uses=(
  [base]=""
  [loop]="base"
  [display]="base"
  [net]="base loop"
  [archive]="base"
  [media]="base loop"
  [movie]="base loop display media"
)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
includes() {  # the quoted include paths of a file
  grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$1" | sed -E 's/.*"([^"]+)"/\1/' | sort -u || true
}
bad=0
for own in "${layers[@]}"; do
  [ -d "$root/$own" ] || continue
  mine=$(rank "$own")
  while IFS= read -r -d '' file; do
    while IFS= read -r inc; do
      top=${inc%%/*}
      [ "$top" = "$inc" ] && continue
      theirs=$(rank "$top")
      if [ "$theirs" -gt "$mine" ]; then
        echo "${file#$root/} includes $top/ (above $own/)"
        bad=1
      fi
    done < <(includes "$file")
  done < <(find "$root/$own" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
# Inside platform/: a library includes itself and what it links, never the bundle.
if [ -d "$root/platform" ]; then
  while IFS= read -r -d '' file; do
    rel=${file#$root/platform/}
    lib=${rel%%/*}
    [ "$lib" = "$rel" ] && continue  # the bundle itself
    if [ -z "${platform_uses[$lib]+set}" ]; then
      echo "platform/$rel is in platform/$lib/, which the layer table does not know"
      bad=1
      continue
    fi
    while IFS= read -r inc; do
      case "$inc" in platform/*) ;; *) continue ;; esac
      sub=${inc#platform/}
      other=${sub%%/*}
      if [ "$other" = "$sub" ]; then
        echo "platform/$rel includes the bundle $inc"
        bad=1
      elif [ "$other" != "$lib" ] && ! grep -qw "$other" <<<"${platform_uses[$lib]}"; then
        echo "platform/$rel includes platform/$other/ (platform/$lib/ links only: ${platform_uses[$lib]:-nothing})"
        bad=1
      fi
    done < <(includes "$file")
  done < <(find "$root/platform" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
fi
if [ "$bad" = 0 ]; then echo "layers: every include points down or sideways"; fi
exit "$bad"
