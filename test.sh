#!/usr/bin/env bash
# Builds everything and runs the whole test suite (editor tests on a virtual display), then the
# hardening stage: sanitizer builds, a short fuzzing run and the ThreadSanitizer thread test.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-debian-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"

xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 900

# The DSP once more without native SIMD instructions: the path other processors run.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DTAVORN_DSP_ONLY=ON -DTAVORN_PORTABLE_SIMD=ON \
    -DTAVORN_BENCHMARKS=OFF
cmake --build build-portable --parallel "$(nproc)" --target tavorn_dsp_tests
ctest --test-dir build-portable --output-on-failure --parallel "$(nproc)"

xvfb-run -a -s "-screen 0 1600x1000x24" tools/ci/hardening.sh
