#!/usr/bin/env bash
# The plug-in in jalv's console, as a user without a DAW runs it: a JACK server of its own with
# the dummy driver (no sound card), the controls jalv lists for a fresh instance, a control set
# from the command line and one typed at the prompt.
#
# Usage: jalv-console.sh PLUGIN_URI      (LV2_PATH says where the bundle is)
set -euo pipefail

uri="$1"
for tool in jackd jalv; do
    command -v "$tool" > /dev/null || { echo "$tool is missing: install jackd2 and jalv" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-jalv.XXXXXX")"
server="tavorn-test-$$"
jackd_pid=""
cleanup()
{
    [ -z "$jackd_pid" ] || kill "$jackd_pid" 2> /dev/null || true
    [ -z "$jackd_pid" ] || wait "$jackd_pid" 2> /dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 > "$scratch/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do
    grep -q "dummy" "$scratch/jackd.log" 2> /dev/null && break
    sleep 0.1
done

# Commands arrive one at a time, each after the console has had time to answer the last.
{
    sleep 1; echo "controls"
    sleep 0.5; echo "set massDrive 6"
    sleep 0.5; echo "controls"
    sleep 0.5
} | timeout 20 jalv -p -c mass=0.25 "$uri" > "$scratch/console" 2>&1 || true

fail()
{
    echo "error: $*" >&2
    cat "$scratch/console" >&2
    exit 1
}

# The first listing: a fresh instance with Mass from the command line.
first="$(awk '/^> /{n++} n==0' "$scratch/console")"
for line in "enabled = 1.000000" "mass = 0.250000" "lift = 0.000000" "massTone = 0.000000" "massDrive = 0.000000" \
    "liftProfile = 0.000000" "liftAscend = 0.000000" "massVoicing = 0.000000" "liftBloom = 1.000000"; do
    grep -qx "$line" <<< "$first" || fail "jalv does not list '$line' for a fresh instance"
done
# After the typed command the listing holds the new value.
grep -qx "> massDrive = 6.000000" "$scratch/console" || fail "the typed setting was not taken"
tail -n 12 "$scratch/console" | grep -qx "massDrive = 6.000000" || fail "the last listing does not hold the typed setting"
echo "jalv lists every control with its value and takes settings from the command line and the prompt"
