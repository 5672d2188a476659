#!/usr/bin/env bash
# Reads each binary with Debian's hardening-check (devscripts), as Debian's own packages are
# read: built with the stack protector, with fortified C library calls, with relocations made
# read-only and bound at load time, and, for a program, position-independent
# (cmake/Hardening.cmake).
#
#   check-hardening.sh [--unchecked-calls FUNCTION,... BINARY]... BINARY...
#
# Control-flow protection is left out (--nocfprotection): Debian 12 builds nothing with
# -fcf-protection, and the linker marks a binary for it only when every object in it is marked;
# the C library's start files are not, so not even an empty program built with the flag passes.
#
# --unchecked-calls: for a binary whose calls to fortifiable functions are all ones that the
# compiler leaves unchecked, because it cannot know the size of the buffer they write (memory
# from the heap, or from the host) or has proved that they fit. hardening-check sees only the
# imports, finds no checked function (__memcpy_chk and the like) and calls the binary
# unfortified. Such a binary is read without that part (--nofortify), and instead its
# fortifiable imports must be exactly the FUNCTIONs named: a new call shows up here, to be
# looked at.
set -euo pipefail

usage() { echo "usage: $0 [--unchecked-calls FUNCTION,... BINARY]... BINARY..." >&2; exit 2; }

declare -A unchecked_calls=()
binaries=()
while [ "$#" -gt 0 ]; do
    case "$1" in
        --unchecked-calls)
            [ "$#" -ge 3 ] || usage
            unchecked_calls["$3"]="$(tr ',' '\n' <<< "$2" | sort)"
            binaries+=("$3")
            shift 3
            ;;
        *) binaries+=("$1"); shift ;;
    esac
done
[ ${#binaries[@]} -gt 0 ] || usage
command -v hardening-check > /dev/null || { echo "error: hardening-check is not installed (package devscripts)" >&2; exit 1; }

failures=0
for binary in "${binaries[@]}"; do
    if [ ! -f "$binary" ]; then
        echo "error: no binary at '$binary'" >&2
        failures=$((failures + 1))
        continue
    fi
    if [ -z "${unchecked_calls["$binary"]+set}" ]; then
        # It prints its report whatever it finds, and fails on anything missing.
        hardening-check --nocfprotection "$binary" || failures=$((failures + 1))
        continue
    fi
    report="$(hardening-check --nocfprotection --nofortify --verbose "$binary")" || failures=$((failures + 1))
    echo "$report"
    found="$(sed -n 's/^[[:space:]]*unprotected: //p' <<< "$report" | sort)"
    if [ "$found" != "${unchecked_calls["$binary"]}" ]; then
        echo "$binary: its unchecked fortifiable calls are not exactly $(echo ${unchecked_calls["$binary"]}):" >&2
        diff <(echo "${unchecked_calls["$binary"]}") <(echo "$found") >&2 || true
        failures=$((failures + 1))
    fi
    if grep -q '^[[:space:]]*protected: ' <<< "$report"; then
        echo "$binary: has checked calls now: read it with fortification (drop --unchecked-calls)" >&2
        failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "hardening check FAILED: $failures finding(s) in ${#binaries[@]} binaries"
    exit 1
fi
echo "hardening check passed: ${#binaries[@]} binaries"
