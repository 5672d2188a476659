#!/usr/bin/env bash
# The test suite. With no argument, all of it: builds everything and runs every test (editor
# tests on a virtual display), the DSP once more without native SIMD instructions, then the
# hardening stage: sanitizer builds, a short fuzzing run and the ThreadSanitizer thread test.
# Named parts run alone, building only what they test; ./test.sh --help lists them.
set -euo pipefail
cd "$(dirname "$0")"

usage()
{
    cat <<'EOF'
usage: ./test.sh [PART...]      no PART: the whole suite (all, below)

  dsp        the JUCE-free DSP library, render harness and their tests (build-dsp/)
  plugin     processor, editor, host, thread, LV2, VST3, exports, fuzz-replay and soak tests (build/)
  renderer   the renderer's tests (build/)
  install    the install rules and the Debian package, from a full build (build/)
  release    everything in build/ and all its tests: the four parts above together
  portable   the DSP tests without native SIMD instructions (build-portable/)
  hardening  sanitizer builds and their tests, fuzzing, ThreadSanitizer (build-asan/, build-tsan/)
  all        release, portable and hardening
  web        the page's file readers and the WebAssembly engine under node, and the page in
             headless Chromium (build-web/)
  arm        the DSP core cross-built for 64-bit ARM and checked under qemu (build-arm64/)
  windows    the Windows module and installer cross-built and checked under Wine (build-windows/)

Each part configures and builds what it needs with the CMake presets of CMakePresets.json
(cmake --list-presets=all) and installs missing Debian packages first.
EOF
}

jobs="$(nproc)"
on_display=(xvfb-run -a -s "-screen 0 1600x1000x24")

# Configures with a preset, builds one of its build presets and runs one of its test presets;
# the display wrapper, if any, comes first.
build_and_test()
{
    local configure="$1" build="$2" test="$3"
    shift 3
    cmake --preset "$configure"
    cmake --build --preset "$build" --parallel "$jobs"
    "$@" ctest --preset "$test" --parallel "$jobs"
}

run_part()
{
    case "$1" in
        dsp | portable)
            tools/install-debian-packages.sh --dsp
            build_and_test "$1" "$1" "$1"
            ;;
        plugin)
            tools/install-debian-packages.sh
            build_and_test release plugin plugin "${on_display[@]}"
            ;;
        renderer)
            tools/install-debian-packages.sh
            build_and_test release renderer renderer
            ;;
        install)
            tools/install-debian-packages.sh
            build_and_test release release install
            ;;
        release)
            tools/install-debian-packages.sh
            build_and_test release release release "${on_display[@]}"
            ;;
        hardening)
            tools/install-debian-packages.sh
            "${on_display[@]}" tools/ci/hardening.sh
            ;;
        all)
            run_part release
            run_part portable
            run_part hardening
            ;;
        web)
            tools/install-debian-packages.sh
            cmake --preset release
            cmake --build --preset release --parallel "$jobs" --target tavorn-render make-demo-material
            web/check-readers.sh build
            web/check-wasm.sh build
            web/check-page.sh build
            ;;
        arm)
            tools/arm/check-arm64.sh
            ;;
        windows)
            tools/windows/build-vst3.sh
            tools/windows/build-installer.sh
            # Installs it under Wine, runs tools/windows/check-vst3.sh on the module where it
            # was installed, uninstalls and checks that nothing is left.
            tools/windows/check-installer.sh
            ;;
        *)
            echo "./test.sh: no part '$1'" >&2
            usage >&2
            exit 2
            ;;
    esac
}

case "${1:-}" in
    -h | --help) usage; exit 0 ;;
esac
for part in "${@:-all}"; do
    run_part "$part"
done
