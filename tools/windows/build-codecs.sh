#!/usr/bin/env bash
# Builds the image codecs the Windows module needs, libpng and libjpeg, as static MinGW-w64
# libraries from Debian's own source packages, at the versions pinned below. Debian's JUCE
# expects the system's codecs instead of its bundled copies, and Debian ships MinGW builds of
# zlib only.
#
# Each library is built once per version, compiler and recipe and kept in the cache directory
# (TAVORN_WINDOWS_CACHE, default ~/.cache/tavorn-windows); a finished build is moved into place
# in one step, so an interrupted run never leaves a library that looks complete.
#
# Usage: build-codecs.sh    prints the two install prefixes, one per line (png, then jpeg).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

# The versions Debian 12's main archive ships (its latest point release). When a point release
# replaces one, apt-get source fails below and names what the archive offers: move the pin.
png_source=libpng1.6
png_version="1.6.39-2+deb12u5"
jpeg_source=libjpeg-turbo
jpeg_version="1:2.1.5-2"

require_tools cmake apt-get apt-cache dpkg-source md5sum "$mingw_triple-gcc-posix"
[ -f "$mingw_sysroot/lib/libz.a" ] || fail "the MinGW zlib is missing: install libz-mingw-w64-dev"

cache_dir="${TAVORN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavorn-windows}"
toolchain="$repository/cmake/mingw-w64-x86_64.cmake"
compiler_version="$($mingw_triple-gcc-posix -dumpfullversion)"

# Adds deb-src entries mirroring the Debian archive entries already configured, so apt-get source
# reads the same archive (and the same snapshot) as apt-get install.
ensure_source_entries()
{
    local source_package="$1"
    if [[ "$(apt-cache showsrc "$source_package" 2>/dev/null)" == *"Package: "* ]]; then
        return
    fi

    local entries=/etc/apt/sources.list.d/tavorn-deb-src.sources
    echo "Adding deb-src entries for Debian's archive ($entries)" >&2
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] && [ "$file" != "$entries" ] || continue
            # deb822 stanzas: keep those that serve binary packages from a Debian archive.
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
                     sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
        done
        if [ -f /etc/apt/sources.list ]; then
            # One-line entries become one deb822 stanza each.
            awk '$1 == "deb" && $2 !~ /^\[/ && $2 ~ /debian/ {
                     printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $2, $3
                     for (i = 4; i <= NF; ++i) printf " %s", $i
                     printf "\n\n" }' /etc/apt/sources.list
        fi
    } | as_root tee "$entries" > /dev/null

    if ! [ -s "$entries" ]; then
        as_root rm -f "$entries"
        fail "no Debian archive entry found in the apt sources to derive deb-src entries from"
    fi
    as_root apt-get update -qq || fail "apt-get update failed after adding $entries"
}

# Unpacks the pinned source package into the current directory and prints the tree's path.
fetch_source()
{
    local source_package="$1" version="$2"
    ensure_source_entries "$source_package"
    if ! apt-get source -qq --only-source "$source_package=$version" > fetch.log 2>&1; then
        cat fetch.log >&2
        local offered
        offered="$(apt-cache showsrc "$source_package" | awk '/^Version:/ { print $2 }' | paste -sd ' ')"
        fail "apt-get source $source_package=$version failed; the archive offers: ${offered:-nothing}. Update the pin in ${BASH_SOURCE[0]}."
    fi
    local tree
    tree="$(find . -mindepth 1 -maxdepth 1 -type d -name "${source_package%%[0-9]*}*" | head -n 1)"
    [ -n "$tree" ] || fail "apt-get source $source_package unpacked no source tree"
    echo "$PWD/${tree#./}"
}

# Configures, builds and installs one CMake project for MinGW into the given prefix.
cmake_cross_install()
{
    local tree="$1" prefix="$2"
    shift 2
    cmake -S "$tree" -B build -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR:PATH=lib \
        "$@" > configure.log 2>&1 || { cat configure.log >&2; fail "configuring $(basename "$tree") for MinGW failed"; }
    nice -n 15 cmake --build build --parallel "$build_jobs" > build.log 2>&1 \
        || { tail -n 40 build.log >&2; fail "building $(basename "$tree") for MinGW failed"; }
    cmake --install build > install.log 2>&1 || { cat install.log >&2; fail "installing $(basename "$tree") failed"; }
}

# Prints the prefix holding the library, building it first unless the cache has it. The
# cache key holds the version, the compiler and a digest of the recipe (options and headers).
cached_build()
{
    local source_package="$1" version="$2" library="$3" configure_options="$4" extra_headers="${5:-}"
    local recipe
    recipe="$(md5sum <<< "$configure_options|$extra_headers" | cut -c1-8)"
    local key="$source_package-${version//:/_}-mingw-gcc$compiler_version-$recipe"
    local prefix="$cache_dir/$key"

    if [ -f "$prefix/.complete" ] && [ -f "$prefix/lib/$library" ]; then
        echo "$prefix"
        return
    fi

    echo "Building $source_package $version for MinGW-w64 (cached in $prefix)" >&2
    mkdir -p "$cache_dir"
    work="$(mktemp -d "$cache_dir/.$key.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    cd "$work"
    local tree
    tree="$(fetch_source "$source_package" "$version")"
    # shellcheck disable=SC2086 # the options are words on purpose
    cmake_cross_install "$tree" "$work/prefix" $configure_options
    for header in $extra_headers; do
        cp "$tree/$header" "$work/prefix/include/"
    done
    [ -f "$work/prefix/lib/$library" ] || fail "building $source_package installed no lib/$library"
    echo "$source_package $version, $mingw_triple-gcc-posix $compiler_version" > "$work/prefix/.complete"
    cd - > /dev/null

    rm -rf "$prefix"
    mv "$work/prefix" "$prefix"
    rm -rf "$work"
    trap - EXIT
    echo "$prefix"
}

zlib_options="-DZLIB_INCLUDE_DIR=$mingw_sysroot/include -DZLIB_LIBRARY=$mingw_sysroot/lib/libz.a"

cached_build "$png_source" "$png_version" libpng16.a \
    "-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON $zlib_options"
# JUCE's loader reads the library's internal declarations too, which Debian's libjpeg-dev
# installs beside the public headers. No SIMD: it needs nasm, and the module decodes no JPEG
# on any hot path.
cached_build "$jpeg_source" "$jpeg_version" libjpeg.a \
    "-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF" \
    jpegint.h
