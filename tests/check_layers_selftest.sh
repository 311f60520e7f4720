#!/usr/bin/env bash
# The layer guards themselves.
# 1. The layer check (check_layers.sh, reading the project's table): a tree with one include
#    that runs up, or across to a sibling, must fail, a clean one pass; inside platform/, a
#    library that includes one it does not link must fail too.
# 2. With BUILD_DIR: the build itself. A file planted in a library, compiled with that
#    library's own compile command (compile_commands.json), must fail to compile when it
#    includes a header of a layer above or beside it, and compile when it includes one
#    beneath it.
# Usage: check_layers_selftest.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/platform/base" "$tree/platform/net" "$tree/content" "$tree/report" "$tree/app"
cp "$here/../cmake/layers.cmake" "$tree/cmake/"
printf '#include "platform/base/a.h"\n' >"$tree/platform/net/ok.cpp"
printf '#include "platform/net/ok.h"\n' >"$tree/platform/platform.h"
printf '#include "platform/platform.h"\n#include "store/score_store.h"\n' >"$tree/content/ok.cpp"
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
expect_refused report/side.cpp '#include "content/ok.h"' "report/side.cpp includes content/ (a sibling of report/)"
echo "layer check: refuses upward and sideways includes across and inside platform/, passes a clean tree"

build=${1:-}
[ -n "$build" ] || exit 0
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "no $commands: configure the build first"; exit 1; }
# compiles SOURCE_OF_THE_LIBRARY INCLUDE: the library's compile command on a planted file
# that includes INCLUDE, syntax only. Exit status: the compiler's.
compiles() {
  local planted=$tree/planted.cpp
  printf '#include "%s"\n' "$2" >"$planted"
  python3 - "$commands" "$1" "$planted" <<'PY'
import json, shlex, subprocess, sys
commands, source, planted = sys.argv[1:]
entry = next((e for e in json.load(open(commands)) if e["file"].endswith("/" + source)), None)
if entry is None:
    sys.exit(f"no compile command for {source}")
words = shlex.split(entry["command"])
out = []
skip = False
for w in words:
    if skip:
        skip = False
        continue
    if w == "-o":
        skip = True
        continue
    if w == "-c" or w == entry["file"] or w.endswith("/" + source):
        continue
    out.append(w)
out += ["-fsyntax-only", planted]
sys.exit(subprocess.run(out, cwd=entry["directory"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode)
PY
}
# LIBRARY_SOURCE INCLUDE what-it-is
expect_compile_fails() {
  if compiles "$1" "$2"; then echo "the build let ${1%%/*}/ include $2 ($3)"; exit 1; fi
}
expect_compiles() {
  compiles "$1" "$2" || { echo "the build refused ${1%%/*}/ including $2 ($3)"; exit 1; }
}
expect_compiles content/lesson_states.cpp store/score_store.h "a layer beneath"
expect_compiles content/lesson_states.cpp catalogue/catalogue.h "a layer beneath"
expect_compile_fails content/lesson_states.cpp lessons/player.h "a layer above"
expect_compile_fails content/lesson_states.cpp app/app_shell.h "a layer above"
expect_compile_fails report/report_card.cpp content/lesson_states.h "a sibling"
expect_compile_fails lessons/grading.cpp content/book_screens.h "a sibling"
expect_compile_fails report/report_card.cpp lessons/player.h "a sibling"
expect_compile_fails catalogue/catalogue.cpp store/score_store.h "a sibling"
expect_compile_fails store/score_store.cpp catalogue/catalogue.h "a sibling"
expect_compiles platform/display/timeline.cpp platform/base/debug_log.h "a library it links"
expect_compile_fails platform/base/debug_log.cpp platform/display/display.h "a library above it"
expect_compile_fails platform/net/network.cpp platform/archive/zip_reader.h "a library it does not link"
expect_compile_fails store/score_store.cpp content/catalogue.h "a header that is no more"
echo "build: a planted include that runs up or sideways fails to compile; one that runs down compiles"
