#!/usr/bin/env bash
# Bounded fuzzing of the saved state, the renderer's command line, the engine's audio path and
# the renderer's input readers (from a stream and from a file),
# with the libFuzzer programs of the AddressSanitizer build (build-asan/, made by
# tools/ci/sanitizer-build.sh).
#
#   tools/ci/fuzz.sh [SECONDS_PER_TARGET]      default 60; CI runs a short one
#
# Each target starts from the committed corpus and the inputs that once broke it, working on a
# scratch copy in build-asan/fuzz/<target>/, so the repository never changes under it. A crash,
# a sanitizer report or a broken invariant stops the run and leaves the input in
# build-asan/fuzz/<target>/crashes/; add it to tests/fuzz/regressions/<target>/ (the test suite
# replays that folder), plus a unit test where the fault has a natural home, and fix the fault.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-60}"

for target in state render-options audio input-stream input-file; do
    program="build-asan/tests/fuzz/tavorn_fuzz_${target//-/_}"
    work="build-asan/fuzz/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/crashes"
    cp tests/fuzz/corpus/"$target"/* "$work/corpus/"

    # Git keeps no empty folders: a target that never broke has no regressions folder, and
    # libFuzzer refuses to start when one of its input folders is missing.
    inputs=("$work/corpus")
    if [[ -d "tests/fuzz/regressions/$target" ]]; then
        inputs+=("tests/fuzz/regressions/$target")
    fi

    # A dictionary helps the text formats; the audio scripts are binary and have none.
    options=()
    if [[ -f "tests/fuzz/$target.dict" ]]; then
        options+=(-dict="tests/fuzz/$target.dict")
    fi

    echo "fuzzing $target for $seconds s"
    "$program" "${inputs[@]}" "${options[@]}" \
        -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=3072 \
        -artifact_prefix="$work/crashes/" -print_final_stats=1 2>&1 \
        | grep -vE '^#[0-9]+\s+(NEW|REDUCE|pulse)|^\s+NEW_FUNC|# Uses: [0-9]+$' # the start, the end and any finding
done
