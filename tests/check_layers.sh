#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own, or of a sibling
# folder of its own row. The rows, from the bottom, and the platform libraries with what
# each links are the table in cmake/layers.cmake, which the build reads too (there each
# library sees only the include roots of what it links). Inside platform/, each library may
# include only itself and the libraries it links; the bundle platform/platform.h stands
# above them all and nothing in platform/ includes it.
# Usage: check_layers.sh [SOURCE_ROOT]   (default: the project root)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
table=$root/cmake/layers.cmake
[ -f "$table" ] || { echo "no layer table at $table"; exit 2; }

# The quoted words of the set(KAHKESHAN_LAYERS ...) block, one row a line.
mapfile -t rows < <(awk '/^set\(KAHKESHAN_LAYERS/{on=1; next} on && /\)/{on=0} on' "$table" |
  grep -oE '"[^"]*"' | tr -d '"')
declare -A row_of=()
for i in "${!rows[@]}"; do
  for folder in ${rows[$i]}; do row_of[$folder]=$i; done
done
declare -A platform_uses=()
for lib in $(sed -nE 's/^set\(KAHKESHAN_PLATFORM_LIBRARIES (.*)\)$/\1/p' "$table"); do
  platform_uses[$lib]=$(sed -nE "s/^set\(KAHKESHAN_PLATFORM_USES_$lib \"(.*)\"\)$/\1/p" "$table" | tr ';' ' ')
done
[ "${#rows[@]}" -gt 0 ] && [ "${#platform_uses[@]}" -gt 0 ] || { echo "the layer table at $table is unreadable"; exit 2; }

includes() {  # the quoted include paths of a file
  grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$1" | sed -E 's/.*"([^"]+)"/\1/' | sort -u || true
}
bad=0
for own in "${!row_of[@]}"; do
  [ -d "$root/$own" ] || continue
  mine=${row_of[$own]}
  while IFS= read -r -d '' file; do
    while IFS= read -r inc; do
      top=${inc%%/*}
      [ "$top" = "$inc" ] && continue
      [ "$top" = "$own" ] && continue
      [ -n "${row_of[$top]+set}" ] || continue
      theirs=${row_of[$top]}
      if [ "$theirs" -gt "$mine" ]; then
        echo "${file#$root/} includes $top/ (above $own/)"
        bad=1
      elif [ "$theirs" -eq "$mine" ]; then
        echo "${file#$root/} includes $top/ (a sibling of $own/)"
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
if [ "$bad" = 0 ]; then echo "layers: every include points down"; fi
exit "$bad"
