#!/usr/bin/env bash
# Checks that shipped binaries carry no plug-in hosting: none of the framework's plug-in format
# classes and none of the RDF libraries its LV2 hosting bundles. Reads each binary's full symbol
# table (`nm -C`), so it needs the unstripped build artefacts; a binary without the engine's
# entry in its symbols is refused rather than passed.
#
#   check-no-plugin-hosting.sh BINARY...
set -euo pipefail

[ "$#" -ge 1 ] || { echo "usage: $0 BINARY..." >&2; exit 2; }

# Demangled names of hosting code: the format classes, and the C libraries by their prefixes.
hosting='juce::(VST3|VST|LV2|LADSPA|AudioUnit)PluginFormat\b|\b(lilv|serd|sord|sratom)_[a-z]'

failures=0
for binary in "$@"; do
    [ -f "$binary" ] || { echo "error: no binary at '$binary'" >&2; exit 1; }
    symbols="$(nm -C "$binary")"
    if ! grep -q 'vell::AudioEngine::process' <<< "$symbols"; then
        echo "$binary: no vell::AudioEngine::process among its symbols (stripped?): cannot tell"
        failures=$((failures + 1))
        continue
    fi
    found="$(grep -E "$hosting" <<< "$symbols" || true)"
    if [ -n "$found" ]; then
        echo "$binary holds plug-in hosting code ($(grep -c . <<< "$found") symbols), for instance:"
        head -n 10 <<< "$found" | sed 's/^/  /'
        failures=$((failures + 1))
    else
        echo "$binary: no plug-in hosting code"
    fi
done
[ "$failures" -eq 0 ]
