#!/usr/bin/env bash
# Installs the Debian packages the 64-bit ARM cross build and its qemu check need, skipping what
# is already there. GoogleTest for ARM comes as source (googletest) and is built by the check;
# libgtest-dev is for the tree of this machine that the harness shares with ./test.sh dsp. The
# LV2 headers are plain C, the same for every architecture: this machine's lv2-dev serves both.
set -euo pipefail

packages=(
    build-essential cmake make
    g++-aarch64-linux-gnu qemu-user-static
    googletest libgtest-dev libsimde-dev lv2-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
root=()
[ "$(id -u)" -eq 0 ] || root=(sudo)
export DEBIAN_FRONTEND=noninteractive
{ "${root[@]}" apt-get update -qq && "${root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
    || { echo "error: could not install the Debian packages ${missing[*]}" >&2; exit 1; }
