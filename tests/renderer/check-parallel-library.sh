#!/usr/bin/env bash
# The README's library rendered with GNU parallel on one machine, as written there: each file's
# JSON summary gathered into one table by jq. Each row must name its file and hold the figures
# that file's render reports on its own, and each render must be the one a single run writes.
#
# usage: tests/renderer/check-parallel-library.sh TAVORN_RENDER
set -uo pipefail
tool="$1"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir -p library/stems rendered single
sox -n -r 48000 -c 2 -b 24 "library/stems/kick one.wav" synth 0.4 sine 60 vol 0.5
sox -n -r 44100 -c 1 -b 16 library/stems/pad.wav synth 0.6 sine 330 vol 0.1
sox -n -r 48000 -c 2 -b 24 library/stems/noise.flac synth 0.5 pinknoise vol 0.2

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# As in the README: one JSON line per file, then a table.
export PATH="$(dirname "$tool"):$PATH"
find library -name '*.wav' -o -name '*.flac' \
    | parallel --will-cite --jobs 2 tavorn-render --json --mass 0.6 -- {} rendered/{/.}.wav > summaries.jsonl \
    || fail "parallel reported a failed render"
jq -r '[.input_file, .loudness_out.integrated_lufs, .loudness_out.true_peak_dbtp] | @tsv' summaries.jsonl | sort > table.tsv

[[ $(wc -l < table.tsv) == 3 ]] || fail "the table has $(wc -l < table.tsv) rows, not 3: $(cat summaries.jsonl)"
for input in "library/stems/kick one.wav" library/stems/pad.wav library/stems/noise.flac; do
    name=$(basename "${input%.*}")
    "$tool" --json --mass 0.6 -- "$input" "single/$name.wav" > single.json || fail "$input alone"
    row=$(jq -r '[.input_file, .loudness_out.integrated_lufs, .loudness_out.true_peak_dbtp] | @tsv' single.json)
    grep -qxF "$row" table.tsv || fail "no row '$row' in the table: $(cat table.tsv)"
    cmp -s "rendered/$name.wav" "single/$name.wav" || fail "$input rendered under parallel differs from a single render"
done

if ((failures > 0)); then
    echo "$failures failures"
    exit 1
fi
echo "the library's table:"
cat table.tsv
