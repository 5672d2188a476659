#!/usr/bin/env bash
# Checks that a module needs exactly the given shared libraries (its DT_NEEDED entries), so a
# headless machine that has only those can load it.
#
#   check-needed-libraries.sh MODULE LIBRARY...
set -euo pipefail

[ "$#" -ge 2 ] || { echo "usage: $0 MODULE LIBRARY..." >&2; exit 2; }
module="$1"
shift
[ -f "$module" ] || { echo "error: no module at '$module'" >&2; exit 1; }

dynamic="$(readelf -d "$module")"
actual="$(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<< "$dynamic" | sort -u)"
expected="$(printf '%s\n' "$@" | sort -u)"
if [ "$actual" != "$expected" ]; then
    echo "$module needs:"
    sed 's/^/  /' <<< "$actual"
    echo "not exactly: $*"
    exit 1
fi
echo "$module needs exactly: $*"
