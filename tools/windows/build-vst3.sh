#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 module with Debian's MinGW-w64 toolchain and Debian's
# JUCE, from the same sources as the Linux build, into
#
#     build-windows/Vellurant TAVORN.vst3/Contents/x86_64-win/Vellurant TAVORN.vst3
#
# The bundle is assembled and checked (the entry points and nothing else exported, Windows
# system DLLs only) in a scratch directory and moved into place at the end: a failed run leaves
# no bundle, or the previous one, never half of one.
#
# Usage: tools/windows/build-vst3.sh     (TAVORN_JOBS sets the parallel jobs, default 2)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

output_dir="$repository/build-windows"
cmake_dir="$output_dir/cmake"
bundle_name="$vst3_bundle_name"
bundle="$output_dir/$bundle_name"
module_path="Contents/x86_64-win/$bundle_name"

started=$SECONDS

"$here/install-debian-packages.sh"
require_tools cmake make "$mingw_triple-g++-posix" "$mingw_triple-objdump" "$mingw_triple-strip" "$mingw_triple-windres"
[ -f /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake ] \
    || fail "Debian's JUCE 7.0.5 CMake package is missing: install juce-modules-source"

codec_prefixes="$("$here/build-codecs.sh")"
png_prefix="$(sed -n 1p <<< "$codec_prefixes")"
jpeg_prefix="$(sed -n 2p <<< "$codec_prefixes")"

echo "Configuring the Windows module in $cmake_dir"
mkdir -p "$cmake_dir"
(cd "$repository" && cmake --preset windows \
    -DTAVORN_WINDOWS_PNG_PREFIX="$png_prefix" -DTAVORN_WINDOWS_JPEG_PREFIX="$jpeg_prefix") > "$cmake_dir/configure.log" 2>&1 \
    || { cat "$cmake_dir/configure.log" >&2; fail "configuring the Windows module failed"; }

echo "Building the Windows module ($build_jobs jobs)"
(cd "$repository" && nice -n 15 cmake --build --preset windows --parallel "$build_jobs") \
    || fail "building the Windows module failed"

built_bundle="$cmake_dir/tavorn_artefacts/Release/VST3/$bundle_name"
[ -f "$built_bundle/$module_path" ] || fail "the build produced no module at $built_bundle/$module_path"

staging="$(mktemp -d "$output_dir/.staging.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
cp -r "$built_bundle" "$staging/"
module="$staging/$bundle_name/$module_path"
# The shipped module carries no symbol table; the one in the build tree keeps it for debugging.
"$mingw_triple-strip" --strip-unneeded "$module" || fail "stripping the module failed"

# The entry points and nothing else.
TAVORN_OBJDUMP="$mingw_triple-objdump" "$repository/tests/exports/check-exports.sh" "$module" "${vst3_module_exports[@]}" \
    || fail "the module's export table is not exactly: ${vst3_module_exports[*]}"

# Everything else is linked in: a DLL outside this list would have to ship beside the module.
system_dlls="advapi32 comctl32 comdlg32 crypt32 d2d1 dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32
             opengl32 rpcrt4 setupapi shell32 shlwapi user32 uuid version wininet winmm ws2_32 wsock32"
while read -r dll; do
    name="$(tr '[:upper:]' '[:lower:]' <<< "$dll")"
    name="${name%.dll}"
    [[ " $(echo $system_dlls) " == *" $name "* || "$name" == api-ms-win-* ]] \
        || fail "the module depends on $dll, which is not a Windows system DLL"
done < <("$mingw_triple-objdump" -p "$module" | awk '/DLL Name:/ { print $3 }')

rm -rf "$bundle.previous"
[ ! -e "$bundle" ] || mv "$bundle" "$bundle.previous"
mv "$staging/$bundle_name" "$bundle"
rm -rf "$bundle.previous"

echo
echo "Windows VST3: $bundle"
echo "  module:  $module_path, $(stat -c %s "$bundle/$module_path") bytes"
echo "  imports: $("$mingw_triple-objdump" -p "$bundle/$module_path" | awk '/DLL Name:/ { printf "%s ", $3 }')"
echo "  built in $((SECONDS - started)) s"
