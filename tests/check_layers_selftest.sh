#!/usr/bin/env bash
# The layer check itself: a tree with one include that runs up must fail, a clean one pass;
# inside platform/, a library that includes one it does not link must fail too.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform/base" "$tree/platform/net" "$tree/content" "$tree/app"
printf '#include "platform/base/a.h"\n' >"$tree/platform/net/ok.cpp"
printf '#include "platform/net/ok.h"\n' >"$tree/platform/platform.h"
printf '#include "platform/platform.h"\n' >"$tree/content/ok.cpp"
printf '#include "content/ok.h"\n#include "platform/base/a.h"\n' >"$tree/app/ok.cpp"
bash "$check" "$tree" >/dev/null || { echo "a clean tree was refused"; exit 1; }

expect_refused() {  # FILE TEXT REPORT
  printf '%s\n' "$2" >"$tree/$1"
  if out=$(bash "$check" "$tree"); then echo "passed: $1 with $2"; exit 1; fi
  grep -qF "$3" <<<"$out" || { echo "unexpected report for $1: $out"; exit 1; }
  rm "$tree/$1"
}
expect_refused content/up.cpp '  #include "app/app_shell.h"' "content/up.cpp includes app/"
expect_refused platform/base/up.cpp '#include "platform/net/ok.h"' "platform/base/up.cpp includes platform/net/"
expect_refused platform/net/bundle.cpp '#include "platform/platform.h"' "includes the bundle"
echo "layer check: refuses upward includes across and inside platform/, passes a clean tree"
