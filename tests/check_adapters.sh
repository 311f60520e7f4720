#!/usr/bin/env bash
# Fails when code of a subsystem touches the display outside its screen adapters. In
# catalogue/, store/, content/, lessons/, report/ and app/, only files named *_adapter.h or
# *_adapter.cpp may name the Control type or find a control (child, childShared, the
# binder's control lookup, the stage's root). The frontend and the platform's
# display library draw and hold the display tree; the scenario runner (app/scenario/)
# drives it as the window does, tapping and reading controls by name.
# Usage: check_adapters.sh [SOURCE_ROOT]   (default: the project root)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
pattern='\bControl\b|\bchildShared\(|[.>]child\(|\bbinder_?\.control\(|[.>]control\(|\.root\(\)'
bad=0
for folder in catalogue store content lessons report app; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r -d '' file; do
    rel=${file#$root/}
    case "$rel" in app/scenario/*) continue ;; *_adapter.h | *_adapter.cpp) continue ;; esac
    # Comments may speak of controls.
    if hits=$(sed -E 's#//.*$##' "$file" | grep -nE "$pattern"); then
      while IFS= read -r hit; do echo "$rel:$hit"; done <<<"$hits"
      bad=1
    fi
  done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
[ "$bad" = 0 ] && echo "adapters: no subsystem code outside its adapters touches a control"
exit "$bad"
