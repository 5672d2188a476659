#!/usr/bin/env bash
# The DSP core on a second processor family: builds the DSP library, its tests and the render
# harness for 64-bit ARM Linux with Debian's cross compiler (no JUCE), runs every DSP test under
# qemu's user-mode emulator, then renders every harness scenario on ARM and on this machine and
# compares them sample by sample. The LV2 plug-in module goes the same way, as a headless ARM
# board runs it: our minimal host (tavorn-lv2-render, dlopen and LV2's C interface only) plays a
# set of scenarios through it on ARM and on this machine, and the two are compared as well.
#
# Usage: tools/arm/check-arm64.sh
#   TAVORN_JOBS            parallel build jobs, default 2
#   TAVORN_ARM_TOLERANCE   largest sample difference admitted (and reported), default 0: bit for bit
#   TAVORN_ARM_FLOOR       samples below this magnitude on both sides are ignored, default 0
#
# Builds into build-arm64/ (googletest/ and googletest-prefix/: GoogleTest built for ARM from
# Debian's source, once; dsp/: the ARM tree, CMake preset arm64) and the harness, the LV2 module
# and its host for this machine into build-dsp/ (preset dsp).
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

echo "Building the DSP library, its tests, the render harness and the LV2 module for ARM ($jobs jobs)"
cmake -S "$repository" --preset arm64 -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" > "$out/dsp-configure.log" 2>&1 \
    || { cat "$out/dsp-configure.log" >&2; fail "configuring the ARM build failed"; }
nice -n 10 cmake --build "$out/dsp" --parallel "$jobs" > "$out/dsp-build.log" 2>&1 \
    || { tail -50 "$out/dsp-build.log" >&2; fail "the ARM build failed"; }
"$triple-readelf" -h "$out/dsp/tests/tavorn_dsp_tests" | grep -q AArch64 || fail "the test program was not built for ARM"
# The bundle is named after the product.
lv2_module="lv2/$(. "$repository/identity.env" && echo "$TAVORN_PRODUCT_NAME").lv2/tavorn.so"
[ -f "$out/dsp/$lv2_module" ] || fail "the ARM build made no LV2 module ($out/dsp/$lv2_module)"
"$triple-readelf" -h "$out/dsp/$lv2_module" | grep -q AArch64 || fail "the LV2 module was not built for ARM"
stage_done "ARM build"

# In the DSP-only tree of this machine that ./test.sh dsp builds too (build-dsp/).
echo "Building the render harness, the LV2 module and its host for this machine"
host="$repository/build-dsp"
cmake -S "$repository" --preset dsp > "$out/host-configure.log" 2>&1 \
    || { cat "$out/host-configure.log" >&2; fail "configuring the harness for this machine failed"; }
nice -n 10 cmake --build "$host" --parallel "$jobs" --target tavorn-dsp-render tavorn-dsp-compare tavorn-lv2-render > "$out/host-build.log" 2>&1 \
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

# Every Lift style through the three style controls, both voicings, Mass and Lift at several
# values and moving, the switch off and on again, inputs and outputs sharing memory; rates of
# 44.1, 48 and 96 kHz, blocks from 1 frame to more than the module's inner chunk of 256.
lv2_scenarios=(
    --scenario classic --rate 48000 --block 512 --seconds 2 liftProfile=0 liftBloom=0 lift=0.8
    --scenario air --rate 44100 --block 333 --seconds 2 liftProfile=1 lift=0.8 liftBloom=0
    --scenario spiral-mass0.5 --rate 44100 --block 1 --seconds 1.5 liftProfile=2 lift=1 mass=0.5
    --scenario surge-96k --rate 96000 --block 4096 --seconds 1.5 liftProfile=3 lift=0.6
    --scenario ascend-rising --rate 48000 --block 17 --seconds 2 liftAscend=1 lift=0.3 lift=0.6@0.3 lift=0.9@0.6 lift=1@0.9
    --scenario bloom-rise-and-drop --rate 44100 --block 256 --seconds 2 liftBloom=1 lift=0.4 lift=0.7@0.5 lift=0.95@1 lift=0@1.5
    --scenario mass0.3-tilt --rate 48000 --block 64 --seconds 1.5 mass=0.3 massVoicing=0 massTone=-0.5 massDrive=6
    --scenario mass1-focus --rate 44100 --block 1023 --seconds 1.5 mass=1 massVoicing=1 massTone=0.7 massDrive=-12
    --scenario mass0.7-surge-in-place-96k --rate 96000 --block 100 --seconds 1.5 --in-place mass=0.7 lift=0.4 liftProfile=3 massDrive=4
    --scenario mass-steps-focus --rate 48000 --block 31 --seconds 1.6 massVoicing=1 mass=0 mass=0.25@0.4 mass=0.5@0.8 mass=1@1.2 lift=0.2
    --scenario styles-while-lifted --rate 44100 --block 199 --seconds 2 lift=0.8 liftBloom=0 liftProfile=1@0.4 liftProfile=2@0.8 liftProfile=3@1.2 liftAscend=1@1.6
    --scenario switched-off-and-on --rate 48000 --block 480 --seconds 1.5 mass=1 lift=0.7 liftProfile=2 enabled=0@0.5 enabled=1@1
)
lv2_count=0
for argument in "${lv2_scenarios[@]}"; do
    if [ "$argument" = --scenario ]; then lv2_count=$((lv2_count + 1)); fi
done
echo "Rendering the LV2 module's $lv2_count scenarios on ARM (qemu) and on this machine"
"${qemu[@]}" "$out/dsp/tools/lv2-render/tavorn-lv2-render" "$out/dsp/$lv2_module" "$scratch/lv2-arm64" "${lv2_scenarios[@]}" > /dev/null \
    || fail "running the LV2 module on ARM failed"
"$host/tools/lv2-render/tavorn-lv2-render" "$host/$lv2_module" "$scratch/lv2-$(uname -m)" "${lv2_scenarios[@]}" > /dev/null \
    || fail "running the LV2 module on this machine failed"
stage_done "LV2 renders"

echo
echo "ARM output against $(uname -m) output (tolerance $tolerance, floor $floor):"
result=0
"$host/tools/dsp-render/tavorn-dsp-compare" "$scratch/$(uname -m)" "$scratch/arm64" --tolerance "$tolerance" --floor "$floor" \
    | sed 's/^/  /' || result=1

echo
echo "The LV2 module on ARM against $(uname -m), output and meters (tolerance $tolerance, floor $floor):"
lv2_result=0
"$host/tools/dsp-render/tavorn-dsp-compare" "$scratch/lv2-$(uname -m)" "$scratch/lv2-arm64" --tolerance "$tolerance" --floor "$floor" \
    | sed 's/^/  /' || lv2_result=1
stage_done "comparisons"

echo
echo "Times:"
printf '%s\n' "${timings[@]}"
echo "  whole check                        $((SECONDS - started)) s"
if [ "$result" -ne 0 ] || [ "$lv2_result" -ne 0 ]; then
    echo "ARM check FAILED: the renders differ (see above)"
    exit 1
fi
echo "ARM check passed: $tests_line under qemu; renders compared; $lv2_count LV2 scenarios compared"
