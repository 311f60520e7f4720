#!/usr/bin/env bash
# Remakes the fuzz corpus from the seed sources here (and one sample movie of the studio):
#   bash tests/fuzz/movie/seeds/make_corpus.sh [STUDIO_BINARY]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
studio=${1:-$here/../../../../build/kahkeshan-studio}
for src in "$here"/*.json; do
  "$studio" movie compile "$src" "$here/../corpus/$(basename "${src%.json}").kmv"
done
