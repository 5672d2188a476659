#!/usr/bin/env bash
# The page's file readers under node: the fixtures of web/test/make_fixtures.py and the inputs
# of web/test/regressions/ against libsndfile's and tavorn-render's readings of the same bytes,
# then a brief fuzzing run, once with a fixed seed and once with a random one (printed, so a
# failure replays with --seed), strict: any input the two read otherwise fails it.
#
# usage: web/check-readers.sh [NATIVE_BUILD_DIR] [FUZZ_SECONDS]
#   NATIVE_BUILD_DIR   default build: tavorn-render built
#   FUZZ_SECONDS       each of the two fuzzing runs, default 15
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
fuzz_seconds=${2:-15}
renderer=$(realpath "$native/renderer/tavorn-render")

tools/install-debian-packages.sh nodejs ffmpeg sox flac python3-soundfile python3-numpy
# Debian's nodejs comes without npm; a node that brings its own keeps it.
command -v npm > /dev/null || tools/install-debian-packages.sh npm
(cd web && npm ci --no-audit --no-fund --loglevel=error)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 web/test/check_readers.py --strict "$renderer"

/usr/bin/python3 web/test/make_fixtures.py "$work/seeds" 0.01
for seed in 20261218 ""; do
    node web/test/fuzz-readers.mjs --seeds "$work/seeds" --renderer "$renderer" --seconds "$fuzz_seconds" \
        --findings "$work/findings" --strict ${seed:+--seed "$seed"} \
        || { echo "fuzz findings (copy them to web/test/regressions/):"; ls "$work/findings"; exit 1; }
done
