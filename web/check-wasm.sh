#!/usr/bin/env bash
# Runs the sample formulas' tests in the WebAssembly build, then renders the demo material through
# the WebAssembly engine under node and through tavorn-render with the same settings, and requires
# the same bits (below 1e-30 flush-to-zero may differ).
#
# usage: web/check-wasm.sh [NATIVE_BUILD_DIR]    (default build: tavorn-render and make-demo-material built)
source "$(dirname "$0")/native-and-wasm.sh"

# The shared primitives' formulas, held to the standard library in the WebAssembly build's own paths.
cmake --build build-web --target tavorn-formula-tests > /dev/null
node --no-warnings web/run-wasm-tests.mjs build-web/tavorn-formula-tests.wasm --gtest_brief=1

"$native/tools/make-demo-material" "$work/dry.wav"

# Every Lift style, each with both voicings, different tone and drive, and two block sizes.
settings=(
    "--style classic --mass 0.8 --lift 0.7 --voicing focus --tone 0.3 --drive 6 --block 128"
    "--style air --mass 0.35 --lift 1 --voicing tilt --tone -0.7 --drive -4.5 --block 512"
    "--style spiral --mass 1 --lift 0.55 --voicing focus --tone -0.2 --drive 12 --block 128"
    "--style surge --mass 0.6 --lift 0.9 --voicing tilt --tone 0.45 --drive 3.3 --block 480"
    "--style ascend --mass 0.25 --lift 0.8 --voicing focus --tone 1 --drive 18 --block 128"
    "--style bloom --mass 0.9 --lift 0.65 --voicing tilt --tone -1 --drive -18 --block 256"
)

failed=0
for setting in "${settings[@]}"; do
    # shellcheck disable=SC2086 # each setting is a list of options
    set -- $setting
    name="$2-$4-$6"
    "$native/renderer/tavorn-render" "$work/dry.wav" "$work/$name-native.wav" "$@" --format float > /dev/null
    node web/render-wasm.mjs "$work/dry.wav" "$work/$name-wasm.wav" --wasm build-web/tavorn-engine.wasm "$@"
    echo -n "$setting: "
    node web/compare-renders.mjs "$work/$name-native.wav" "$work/$name-wasm.wav" || failed=1
done
exit $failed
