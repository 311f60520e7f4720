#!/usr/bin/env bash
# The layer check itself: a tree with one include that runs up must fail, a clean one pass.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform" "$tree/content" "$tree/app"
printf '#include "platform/a.h"\n' >"$tree/content/ok.cpp"
printf '#include "content/ok.h"\n#include "platform/a.h"\n' >"$tree/app/ok.cpp"
bash "$check" "$tree" >/dev/null || { echo "a clean tree was refused"; exit 1; }
printf '  #include "app/app_shell.h"\n' >"$tree/content/up.cpp"
if out=$(bash "$check" "$tree"); then echo "an upward include passed"; exit 1; fi
grep -q "content/up.cpp includes app/" <<<"$out" || { echo "unexpected report: $out"; exit 1; }
echo "layer check: refuses an upward include, passes a clean tree"
