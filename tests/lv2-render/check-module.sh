#!/usr/bin/env bash
# What anyone can check of the LV2 module with nm, cmp and our minimal host: it exports nothing
# but its entry point; switched off, or with Mass and Lift at 0, it gives the input back bit for
# bit; with Mass up it does not; switched off in the middle of a run, exactly the frames it was
# off for are the input.
#
#   check-module.sh NM HOST MODULE [EMULATOR...]
set -euo pipefail

nm_tool="$1" host="$2" module="$3"
shift 3
run_host=("$@" "$host")

failed=0
check()
{
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failed=1
    fi
}

exports="$("$nm_tool" -D --defined-only "$module" | awk '{ print $NF }')"
check "the module exports only lv2_descriptor (it exports: $(echo $exports))" test "$exports" = lv2_descriptor

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-lv2-module.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# 480 frames a block at 48 kHz: 0.5 s and 1 s are block starts, so the switch lands exactly
# there (frames 24000 and 48000, 8 bytes a frame).
"${run_host[@]}" "$module" "$scratch/out" \
    --scenario dry --dry --block 480 --seconds 1.5 \
    --scenario off --block 480 --seconds 1.5 enabled=0 mass=1 lift=1 \
    --scenario rest --block 37 --seconds 1.5 mass=0 lift=0 \
    --scenario mass --block 480 --seconds 1.5 mass=1 \
    --scenario switched --block 480 --seconds 1.5 mass=1 lift=0.5 enabled=0@0.5 enabled=1@1 > /dev/null

cd "$scratch/out"
check "the dry render holds 1.5 s of stereo float at 48 kHz" test "$(stat -c %s dry.f32)" -eq $((72000 * 8))
check "enabled 0 gives the input back bit for bit" cmp -s dry.f32 off.f32
check "Mass 0 and Lift 0 give the input back bit for bit" cmp -s dry.f32 rest.f32
check "Mass 1 changes the input" eval '! cmp -s dry.f32 mass.f32'
check "switched off from 0.5 s to 1 s: the input, bit for bit" cmp -s -i 192000 -n 192000 dry.f32 switched.f32
check "before the switch: processed" eval '! cmp -s -n 192000 dry.f32 switched.f32'
exit "$failed"
