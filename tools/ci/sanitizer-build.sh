#!/usr/bin/env bash
# Configures and builds one sanitizer build directory with clang, compiling JUCE and the product
# once more under the sanitizer, but only the targets asked for.
#
#   tools/ci/sanitizer-build.sh address|thread TARGET...
#
# address: AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/, with libFuzzer's
#          coverage instrumentation everywhere so that the fuzz targets built there see into
#          JUCE's XML reader and the product as well.
# thread:  ThreadSanitizer in build-tsan/.
set -euo pipefail
cd "$(dirname "$0")/../.."

kind="$1"
shift

case "$kind" in
    address)
        dir=build-asan
        sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
        sanitize+=" -fsanitize-ignorelist=$PWD/tools/ci/ubsan-ignorelist.txt"
        extra=(-DTAVORN_FUZZERS=ON)
        ;;
    thread)
        dir=build-tsan
        sanitize="-fsanitize=thread"
        extra=()
        ;;
    *)
        echo "usage: $0 address|thread TARGET..." >&2
        exit 2
        ;;
esac

# -O1 keeps the instrumented tests quick without optimising away what the sanitizers watch.
flags="-O1 -g -DNDEBUG -fno-omit-frame-pointer $sanitize"

# The plug-in module takes the sanitizer runtime from the program that loads it; JUCE links
# modules with --no-undefined, which this later option lifts.
module_flags="$sanitize -Wl,-z,undefs"

mkdir -p "$dir"
cmake -S . -B "$dir" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$module_flags" -DCMAKE_MODULE_LINKER_FLAGS="$module_flags" \
    -DTAVORN_BENCHMARKS=OFF "${extra[@]}" > "$dir/configure.log" \
    || { cat "$dir/configure.log"; exit 1; }

cmake --build "$dir" --parallel "${TAVORN_JOBS:-$(nproc)}" --target "$@"
