#!/usr/bin/env bash
# Validates the LV2 bundle's Turtle files with lv2_validate (Debian's lv2-dev) against the LV2
# vocabulary. Every error must be one of framework-validation-errors.txt; any other fails.
#
# lv2_validate checks nothing in a path with a space in it, so the bundle is validated from a
# copy under a name without one.
#
# Usage: validate-bundle.sh BUNDLE PLUGIN_URI
set -euo pipefail

bundle="$1"
plugin_uri="$2"
here="$(cd "$(dirname "$0")" && pwd)"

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
[ -n "$summary" ] || { cat "$scratch/report"; exit 1; }

# One line per error: message | subject | property | object.
awk '
    /^error: / { if (record != "") print record; record = substr($0, 8); next }
    /^warning: / { if (record != "") print record; record = ""; next }
    /^[ \t]+[^ \t]/ && record != "" { sub(/^[ \t]+/, ""); record = record " | " $0; next }
    /^Found / { if (record != "") print record; record = "" }
    END { if (record != "") print record }
' "$scratch/report" | sed "s|$plugin_uri|PLUGIN|g" | sort > "$scratch/found"
grep -v '^#' "$here/framework-validation-errors.txt" | sort > "$scratch/expected"

unexpected="$(comm -23 "$scratch/found" "$scratch/expected")"
if [ -n "$unexpected" ]; then
    echo "Errors beyond the framework's known ones:"
    echo "$unexpected"
    exit 1
fi
echo "Every error is one of the framework's known ones ($(wc -l < "$scratch/found") of them)."
