#!/usr/bin/env bash
# Checks the Windows VST3 module under Wine, the way a Windows host sees it, and compares its
# audio with the Linux build's for the same input and settings.
#
#   1. builds the project's Windows test host (tools/vst3-host) with the MinGW toolchain;
#   2. compares the module's export table with its entry points, checks that its header asks
#      for address randomisation and non-executable data; in a throw-away Wine prefix,
#      with no display, runs the test host's checks: entry points, class factory, class IDs,
#      buses and layouts, parameters, saved state, processing, editor;
#   3. renders one test input through the module for each Lift style (Mass 0.6, Lift 0.4,
#      blocks of 512), renders the same with the Linux renderer, and compares them: the same
#      bits, except samples below 1e-30 where flushing denormals to zero may differ.
#
# Usage: tools/windows/check-vst3.sh [BUNDLE]
#   BUNDLE     default build-windows/Vellurant TAVORN.vst3 (tools/windows/build-vst3.sh)
#   TAVORN_LINUX_RENDERER   the Linux renderer, default build/renderer/tavorn-render
#   TAVORN_MAX_DIFFERENCE   largest sample difference allowed above 1e-30, default 0
#   TAVORN_WINE_PREFIX      run in this existing Wine prefix (one the installer installed the
#                           bundle into, say: BUNDLE is then its path there) instead of a
#                           throw-away one; the prefix is kept
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

bundle="$(realpath -m "${1:-$repository/build-windows/$vst3_bundle_name}")"
renderer="$(realpath -m "${TAVORN_LINUX_RENDERER:-$repository/build/renderer/tavorn-render}")"
max_difference="${TAVORN_MAX_DIFFERENCE:-0}"
host_build="$repository/build-windows/host"
styles=(classic air spiral surge ascend bloom)
mass=0.6
lift=0.4
block=512

wine="$(wine_program)"
require_tools cmake make "$mingw_triple-g++-posix" "$mingw_triple-objdump"
[ -f "$bundle/Contents/x86_64-win/$(basename "$bundle")" ] \
    || fail "no Windows module in '$bundle': build it with tools/windows/build-vst3.sh"
[ -x "$renderer" ] || fail "no Linux renderer at '$renderer': build the Linux tree first (cmake --build build --target tavorn-render)"

echo "Building the Windows test host"
cmake -S "$repository/tools/vst3-host" -B "$host_build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$repository/cmake/mingw-w64-x86_64.cmake" > /dev/null \
    || fail "configuring the Windows test host failed"
nice -n 15 cmake --build "$host_build" --parallel "$build_jobs" > "$host_build/build.log" 2>&1 \
    || { cat "$host_build/build.log" >&2; fail "building the Windows test host failed"; }
host_exe="$host_build/tavorn-vst3-host.exe"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-windows-check.XXXXXX")"
own_prefix=true
if [ -n "${TAVORN_WINE_PREFIX:-}" ]; then
    own_prefix=false
    [ -d "$TAVORN_WINE_PREFIX/drive_c" ] || fail "TAVORN_WINE_PREFIX '$TAVORN_WINE_PREFIX' is not a Wine prefix"
fi
export WINEPREFIX="$(realpath -m "${TAVORN_WINE_PREFIX:-$scratch/wine}")"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY= WAYLAND_DISPLAY=
cleanup()
{
    if $own_prefix; then
        "$(dirname "$wine")/wineserver" -k 2> /dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# Paths as the Windows side sees them: the prefix's own drive C:, and the root directory as Z:.
windows_path()
{
    local path drive_c
    path="$(realpath -m "$1")"
    drive_c="$WINEPREFIX/drive_c"
    if [[ "$path" == "$drive_c"/* ]]; then
        path="${path#"$drive_c"}"
        echo "C:${path//\//\\}"
    else
        echo "Z:${path//\//\\}"
    fi
}

run_host()
{
    nice -n 15 "$wine" "$host_exe" "$@"
}

if $own_prefix; then
    echo "Creating a Wine prefix"
    nice -n 15 "$wine" wineboot --init > "$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; fail "wineboot failed"; }
fi
# No display here: Wine's null graphics driver stands in for one.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null 2>&1 \
    || fail "could not select Wine's null graphics driver"

failures=0
echo
module="$bundle/Contents/x86_64-win/$(basename "$bundle")"
TAVORN_OBJDUMP="$mingw_triple-objdump" "$repository/tests/exports/check-exports.sh" \
    "$module" "${vst3_module_exports[@]}" || failures=$((failures + 1))
check_dll_characteristics "$module" || failures=$((failures + 1))
echo
echo "What a Windows host sees of $(windows_path "$bundle"):"
run_host check "$(windows_path "$bundle")" || failures=$((failures + 1))

echo
echo "Windows output against Linux output (Mass $mass, Lift $lift, blocks of $block):"
input="$scratch/input.wav"
run_host make-input "$(windows_path "$input")"
summary=()
for style in "${styles[@]}"; do
    settings=(--mass "$mass" --lift "$lift" --style "$style" --block "$block")
    windows_output="$scratch/windows-$style.wav"
    linux_output="$scratch/linux-$style.wav"
    run_host render "$(windows_path "$bundle")" "$(windows_path "$input")" "$(windows_path "$windows_output")" "${settings[@]}" > /dev/null \
        || fail "rendering through the Windows module failed ($style)"
    "$renderer" "$input" "$linux_output" "${settings[@]}" > "$scratch/linux-$style.log" 2>&1 \
        || { cat "$scratch/linux-$style.log" >&2; fail "the Linux renderer failed ($style)"; }

    echo "$style:"
    result=passed
    run_host compare "$(windows_path "$windows_output")" "$(windows_path "$linux_output")" --tolerance "$max_difference" \
        | tee "$scratch/compare-$style.log" || { result=FAILED; failures=$((failures + 1)); }
    largest="$(sed -n 's/.*largest difference \([^ :]*\).*/\1/p' "$scratch/compare-$style.log")"
    summary+=("$(printf '  %-8s largest difference %-10s %s' "$style" "$largest" "$result")")
done

echo
echo "Summary:"
printf '%s\n' "${summary[@]}"
if [ "$failures" -ne 0 ]; then
    echo "Windows check FAILED ($failures part(s))"
    exit 1
fi
echo "Windows check passed"
