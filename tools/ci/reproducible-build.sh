#!/usr/bin/env bash
# Builds the shipped binaries and the Debian package a second time, from a copy of the tree in
# another folder, into a build folder of another name, with ccache off (a cache hit would hand
# back the first build's object and hide any difference), and compares the two builds byte for
# byte: the VST3 and LV2 modules, the Standalone, the renderer and the package. On a difference,
# diffoscope says where it lies, and the run fails.
#
# usage: tools/ci/reproducible-build.sh [BUILD_DIR]      default build (the release preset's)
#
# BUILD_DIR is the first build: configured again and brought up to date for the shipped targets;
# its package is made as `make package` would, after building all of it (CI has, by then). The
# second build takes the first's build time (cmake/Reproducible.cmake). The copy holds the files
# git tracks, as they are in the work tree. Nothing is left behind but BUILD_DIR's update.
set -euo pipefail
cd "$(dirname "$0")/../.."

first="$(realpath "${1:-build}")"
jobs="$(nproc)"
shipped_targets=(tavorn_VST3 tavorn_Standalone tavorn-render tavorn_lv2 tavorn_lv2_ui
                 tavorn_render_manual tavorn_debian_changelog)

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-reproducible.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
copy="$scratch/tree"
second="$scratch/tree/build-again"

stage() { echo "== $* ($(date +%T))"; }

stage "first build, $first"
cmake --preset release -B "$first" > "$scratch/first-configure.log" 2>&1 \
    || { cat "$scratch/first-configure.log" >&2; exit 1; }
cmake --build "$first" --parallel "$jobs" --target "${shipped_targets[@]}" > "$scratch/first-build.log" 2>&1 \
    || { tail -n 50 "$scratch/first-build.log" >&2; exit 1; }
# Whatever set the first build's time (the commit, or the caller) sets the second's.
epoch="$(sed -n 's/^TAVORN_SOURCE_DATE_EPOCH:INTERNAL=//p' "$first/CMakeCache.txt")"
[ -n "$epoch" ] || { echo "error: $first/CMakeCache.txt holds no build time" >&2; exit 1; }
cpack --config "$first/CPackConfig.cmake" -B "$scratch/first-package" > "$scratch/first-cpack.log" 2>&1 \
    || { cat "$scratch/first-cpack.log" >&2; exit 1; }

stage "second build, $second, without ccache"
mkdir -p "$copy"
git ls-files -z | tar --null --files-from=- --create --file=- | tar --extract --file=- --directory="$copy"
started=$SECONDS
(
    cd "$copy"
    export CCACHE_DISABLE=1 SOURCE_DATE_EPOCH="$epoch"
    # Packaging needs only what the shipped targets make: no need to build the rest first.
    cmake --preset release -B "$second" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON > "$scratch/second-configure.log" 2>&1 \
        || { cat "$scratch/second-configure.log" >&2; exit 1; }
    nice cmake --build "$second" --parallel "$jobs" --target "${shipped_targets[@]}" > "$scratch/second-build.log" 2>&1 \
        || { tail -n 50 "$scratch/second-build.log" >&2; exit 1; }
    cpack --config "$second/CPackConfig.cmake" -B "$scratch/second-package" \
        > "$scratch/second-cpack.log" 2>&1 || { cat "$scratch/second-cpack.log" >&2; exit 1; }
)
echo "second build took $((SECONDS - started)) s"

stage "comparing"
pairs=()
while IFS= read -r file; do
    pairs+=("$file" "$second/${file#"$first"/}")
done < "$first/shipped-binaries.txt"
deb_name="$(cd "$scratch/first-package" && ls -- *.deb)"
pairs+=("$scratch/first-package/$deb_name" "$scratch/second-package/$deb_name")

differing=0
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    one="${pairs[i]}" two="${pairs[i + 1]}"
    name="${one#"$first"/}"
    name="${name#"$scratch"/first-package/}"
    if cmp -s "$one" "$two"; then
        echo "same:    $name ($(sha256sum < "$one" | cut -c 1-16))"
    else
        echo "DIFFERS: $name"
        differing=$((differing + 1))
        timeout 900 diffoscope --text - --max-report-size 400000 "$one" "$two" | head -n 300 || true
    fi
done

if [ "$differing" -ne 0 ]; then
    echo "reproducible build FAILED: $differing of $((${#pairs[@]} / 2)) files differ"
    exit 1
fi
echo "reproducible build passed: $((${#pairs[@]} / 2)) files the same in both builds"
