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
    address) preset=asan ;;
    thread) preset=tsan ;;
    *)
        echo "usage: $0 address|thread TARGET..." >&2
        exit 2
        ;;
esac
dir="build-$preset"

# The compiler and flags are those of the preset (CMakePresets.json).
mkdir -p "$dir"
cmake --preset "$preset" > "$dir/configure.log" || { cat "$dir/configure.log"; exit 1; }

cmake --build "$dir" --parallel "${TAVORN_JOBS:-$(nproc)}" --target "$@"
