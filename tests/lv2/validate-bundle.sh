#!/usr/bin/env bash
# Validates the LV2 bundle's Turtle files with lv2_validate (Debian's lv2-dev) against the LV2
# vocabulary: any error fails, and the report is printed.
#
# lv2_validate checks nothing in a path with a space in it, so the bundle is validated from a
# copy under a name without one.
#
# Usage: validate-bundle.sh BUNDLE
set -euo pipefail

bundle="$1"

command -v lv2_validate > /dev/null && command -v sord_validate > /dev/null \
    || { echo "lv2_validate or sord_validate missing: install lv2-dev and sordi" >&2; exit 1; }
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-lv2-validate.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cp -r "$bundle" "$scratch/bundle.lv2"

status=0
lv2_validate "$scratch"/bundle.lv2/*.ttl > "$scratch/report" 2>&1 || status=$?
summary="$(grep '^Found .* errors\? among' "$scratch/report" || true)"
echo "lv2_validate: ${summary:-no summary (exit status $status)}"
if [ "$status" -ne 0 ] || [[ "$summary" != "Found 0 errors "* ]]; then
    grep -v '^Skipping file' "$scratch/report"
    exit 1
fi
