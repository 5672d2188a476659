#!/usr/bin/env bash
# Checks that a plug-in module exports exactly the given symbols: what a host can bind to, and
# nothing that could collide with the host's own copy of a library.
#
#   check-exports.sh MODULE SYMBOL...
#
# An ELF shared object is read with `nm -D --defined-only`: every defined dynamic symbol counts,
# whatever its type; the undefined ones (what the module imports) are left out. A Windows DLL is
# read with `x86_64-w64-mingw32-objdump -p` (TAVORN_OBJDUMP to use another): the names in its
# export table. Nothing else is ignored, linker-made symbols included.
set -euo pipefail

if [ "$#" -lt 2 ]; then
    echo "usage: $0 MODULE SYMBOL..." >&2
    exit 2
fi
module="$1"
shift
[ -f "$module" ] || { echo "error: no module at '$module'" >&2; exit 1; }

exported_symbols()
{
    if [ "$(head -c 2 "$module")" = "MZ" ]; then
        # Rows of the name pointer table are "[   0] Name", or "[   0] +base[   1] 0000 Name"
        # in newer binutils: the name comes last either way.
        "${TAVORN_OBJDUMP:-x86_64-w64-mingw32-objdump}" -p "$module" \
            | awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
                   table && /^[[:alpha:]]/ { table = 0 }
                   table && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF }'
    else
        nm -D --defined-only --format=posix "$module" | awk '{ print $1 }'
    fi
}

# Read in full first: a failing reader must fail the check, not leave an empty list.
exported="$(exported_symbols)"
actual="$(sort -u <<< "$exported" | sed '/^$/d')"
expected="$(printf '%s\n' "$@" | sort -u)"

unexpected="$(comm -23 <(echo "$actual") <(echo "$expected") | sed '/^$/d')"
missing="$(comm -13 <(echo "$actual") <(echo "$expected") | sed '/^$/d')"

if [ -n "$unexpected" ] || [ -n "$missing" ]; then
    echo "$module exports $(grep -c . <<< "$actual" || true) symbols, not exactly: $*"
    [ -z "$missing" ] || { echo "missing:"; sed 's/^/  /' <<< "$missing"; }
    [ -z "$unexpected" ] || {
        echo "exported but not expected ($(grep -c . <<< "$unexpected")):"
        sed 's/^/  /' <<< "$unexpected" | head -n 40
        [ "$(grep -c . <<< "$unexpected")" -le 40 ] || echo "  ..."
    }
    exit 1
fi
echo "$module exports exactly: $*"
