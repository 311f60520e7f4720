#!/usr/bin/env bash
# Every test's name is stable from build to build and says which case it runs: no printout
# of a parameter (gtest's "GetParam() = ..." holds addresses), no bare case number.
# Usage: check_test_names.sh BUILD_DIR
set -euo pipefail
cd "$1"
names=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "ctest -N listed no tests"; exit 1; }
bad=$(grep -E 'GetParam|TypeParam|object <|/[0-9]+$| ' <<<"$names" || true)
if [ -n "$bad" ]; then
  echo "test names that change with the build or do not name their case:"
  echo "$bad"
  exit 1
fi
echo "$(wc -l <<<"$names") test names, all stable"
