#!/usr/bin/env bash
# Installs the Debian packages the Windows cross build and its Wine check need, skipping what is
# already there. Fails with one line naming the packages when they cannot be installed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

packages=(
    cmake make pkg-config dpkg-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    juce-modules-source libsimde-dev
    fonts-open-sans fonts-jetbrains-mono
    wine64 nsis
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ] && ! command -v sudo > /dev/null; then
    fail "missing Debian packages ${missing[*]}, and no root rights to install them"
fi
export DEBIAN_FRONTEND=noninteractive
{ as_root apt-get update -qq && as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
    || fail "could not install the Debian packages ${missing[*]}"
