#!/usr/bin/env bash
# The Standalone on a machine without a sound card says so, on stderr (and in its window),
# rather than starting silently. Needs an X display (CTest runs under xvfb-run in ./test.sh).
#
# usage: tests/standalone/check-no-device.sh STANDALONE_APP
set -euo pipefail
app="$1"
expected="Vellurant TAVORN: No audio device: no sound card or audio server could be opened. TAVORN is silent; choose one in Options > Audio/MIDI Settings..."

scratch=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
# A home of its own: no saved device, and the user's settings untouched.
HOME="$scratch" "$app" 2> "$scratch/stderr" > /dev/null &
pid=$!
for _ in $(seq 300); do
    grep -qF "No audio device" "$scratch/stderr" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
said=$(grep -F "No audio device" "$scratch/stderr" || true)
if [ "$said" = "$expected" ]; then
    echo "ok    the Standalone without a sound card says: $said"
else
    echo "FAIL  the Standalone without a sound card said: ${said:-nothing}" >&2
    cat "$scratch/stderr" >&2
    exit 1
fi
