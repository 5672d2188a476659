#!/usr/bin/env bash
# The DSP core on a second processor family: builds the DSP library, its tests and the render
# harness for 64-bit ARM Linux with Debian's cross compiler (no JUCE), runs every DSP test under
# qemu's user-mode emulator, then renders every harness scenario on ARM and on this machine and
# compares them sample by sample.
#
# Usage: tools/arm/check-arm64.sh
#   TAVORN_JOBS            parallel build jobs, default 2
#   TAVORN_ARM_TOLERANCE   largest sample difference admitted (and reported), default 0: bit for bit
#   TAVORN_ARM_FLOOR       samples below this magnitude on both sides are ignored, default 0
#
# Builds into build-arm64/ (googletest/ and googletest-prefix/: GoogleTest built for ARM from
# Debian's source, once; dsp/: the ARM tree, CMake preset arm64) and the harness for this
# machine into build-dsp/ (preset dsp).
set -euo pipefail

repository="$(cd "$(dirname "$0")/../.." && pwd)"
jobs="${TAVORN_JOBS:-2}"
tolerance="${TAVORN_ARM_TOLERANCE:-0}"
floor="${TAVORN_ARM_FLOOR:-0}"
triple=aarch64-linux-gnu
qemu=(qemu-aarch64-static -L "/usr/$triple")
toolchain="$repository/cmake/$triple.cmake"
out="$repository/build-arm64"

fail()
{
    echo "error: $*" >&2
    exit 1
}

started=$SECONDS
stage_started=$SECONDS
timings=()
stage_done()
{
    timings+=("$(printf '  %-34s %4d s' "$1" $((SECONDS - stage_started)))")
    stage_started=$SECONDS
}

"$repository/tools/arm/install-debian-packages.sh"
for tool in cmake make "$triple-g++" "${qemu[0]}"; do
    command -v "$tool" > /dev/null || fail "'$tool' is not installed (tools/arm/install-debian-packages.sh installs it)"
done
[ -f /usr/src/googletest/CMakeLists.txt ] || fail "GoogleTest's source is missing (Debian package googletest)"

# GoogleTest is not our project, whose CMake configuration picks up ccache by itself.
cache_flags=()
if command -v ccache > /dev/null; then
    cache_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$out"
stage_done "packages"

# Built from the source Debian ships, with the same cross compiler as the tests: no second
# architecture in the machine's package system, and always the host's GoogleTest version.
gtest_prefix="$out/googletest-prefix"
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "Building GoogleTest for ARM"
    rm -rf "$out/googletest" "$gtest_prefix"
    { cmake -S /usr/src/googletest -B "$out/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
          -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest_prefix" "${cache_flags[@]}" \
      && nice -n 10 cmake --build "$out/googletest" --parallel "$jobs" \
      && cmake --install "$out/googletest"; } > "$out/googletest.log" 2>&1 \
        || { cat "$out/googletest.log" >&2; fail "building GoogleTest for ARM failed"; }
fi
stage_done "GoogleTest for ARM"

echo "Building the DSP library, its tests and the render harness for ARM ($jobs jobs)"
cmake -S "$repository" --preset arm64 -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" > "$out/dsp-configure.log" 2>&1 \
    || { cat "$out/dsp-configure.log" >&2; fail "configuring the ARM build failed"; }
nice -n 10 cmake --build "$out/dsp" --parallel "$jobs" > "$out/dsp-build.log" 2>&1 \
    || { tail -50 "$out/dsp-build.log" >&2; fail "the ARM build failed"; }
"$triple-readelf" -h "$out/dsp/tests/tavorn_dsp_tests" | grep -q AArch64 || fail "the test program was not built for ARM"
stage_done "ARM build"

# In the DSP-only tree of this machine that ./test.sh dsp builds too (build-dsp/).
echo "Building the render harness for this machine"
host="$repository/build-dsp"
cmake -S "$repository" --preset dsp > "$out/host-configure.log" 2>&1 \
    || { cat "$out/host-configure.log" >&2; fail "configuring the harness for this machine failed"; }
nice -n 10 cmake --build "$host" --parallel "$jobs" --target tavorn-dsp-render tavorn-dsp-compare > "$out/host-build.log" 2>&1 \
    || { tail -50 "$out/host-build.log" >&2; fail "building the harness for this machine failed"; }
stage_done "harness for this machine"

echo "Running the DSP tests under qemu"
ctest --test-dir "$out/dsp" --parallel "$jobs" --timeout 900 --output-on-failure > "$out/ctest.log" 2>&1 \
    || { grep -E "Failed|Timeout|\*\*\*" "$out/ctest.log" >&2 || true; tail -30 "$out/ctest.log" >&2; fail "DSP tests failed under qemu (log: $out/ctest.log)"; }
tests_line="$(grep -E "tests passed" "$out/ctest.log")"
echo "  $tests_line"
stage_done "DSP tests under qemu"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-arm-check.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
echo "Rendering every scenario on ARM (qemu) and on this machine"
"${qemu[@]}" "$out/dsp/tools/dsp-render/tavorn-dsp-render" "$scratch/arm64" > /dev/null || fail "rendering on ARM failed"
"$host/tools/dsp-render/tavorn-dsp-render" "$scratch/$(uname -m)" > /dev/null || fail "rendering on this machine failed"
stage_done "renders"

echo
echo "ARM output against $(uname -m) output (tolerance $tolerance, floor $floor):"
result=0
"$host/tools/dsp-render/tavorn-dsp-compare" "$scratch/$(uname -m)" "$scratch/arm64" --tolerance "$tolerance" --floor "$floor" \
    | sed 's/^/  /' || result=1
stage_done "comparison"

echo
echo "Times:"
printf '%s\n' "${timings[@]}"
echo "  whole check                        $((SECONDS - started)) s"
if [ "$result" -ne 0 ]; then
    echo "ARM check FAILED: the renders differ (see above)"
    exit 1
fi
echo "ARM check passed: $tests_line under qemu; renders compared"
