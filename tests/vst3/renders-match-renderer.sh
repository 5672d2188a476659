#!/usr/bin/env bash
# Renders one test input through the VST3 module, loaded by the raw test host, for each Lift
# style, and through the renderer with the same settings; the two must agree sample for sample
# (the same code on the same machine).
#
# Usage: renders-match-renderer.sh HOST BUNDLE RENDERER
set -euo pipefail

host="$1"
bundle="$2"
renderer="$3"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-vst3-renders.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

"$host" make-input "$scratch/input.wav" --seconds 1.5
failures=0
for style in classic air spiral surge ascend bloom; do
    settings=(--mass 0.6 --lift 0.4 --style "$style" --block 512)
    "$host" render "$bundle" "$scratch/input.wav" "$scratch/module.wav" "${settings[@]}" > /dev/null
    "$renderer" "$scratch/input.wav" "$scratch/renderer.wav" "${settings[@]}" > /dev/null 2>&1
    echo "$style:"
    "$host" compare "$scratch/module.wav" "$scratch/renderer.wav" --tolerance 0 || failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || { echo "$failures style(s) differ"; exit 1; }
