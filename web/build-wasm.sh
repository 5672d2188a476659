#!/usr/bin/env bash
# Builds the engine as a standalone WebAssembly module with Debian's emscripten.
#
# usage: web/build-wasm.sh [BUILD_DIR]     (default build-web) -> BUILD_DIR/tavorn-engine.wasm, and
#        BUILD_DIR/tavorn-design.wasm, the window's design table for the page
#
# Debian's emscripten ships its C and C++ libraries prebuilt (a frozen cache in
# /usr/share/emscripten/cache), so nothing is compiled on first use: a clean build takes about
# 25 seconds on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-web}

tools/install-debian-packages.sh emscripten nodejs

mkdir -p "$build_dir"
# The preset of web/CMakePresets.json, in the folder asked for.
emcmake cmake -S web --preset wasm -B "$build_dir" > "$build_dir/configure.log" 2>&1 \
    || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --parallel "$(nproc)" --target tavorn-engine tavorn-design
