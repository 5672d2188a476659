#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is already there.
#
#   tools/install-debian-packages.sh [--dsp] [PACKAGE...]
#
# --dsp: only what the JUCE-free DSP build and its tests need (./test.sh dsp). Further packages
# named on the command line are added to the list.
set -euo pipefail

dsp_packages=(build-essential cmake ccache libgtest-dev libsimde-dev lv2-dev)
packages=(
    "${dsp_packages[@]}" pkg-config git
    juce-modules-source liblilv-dev lilv-utils jalv jackd2 libjack-jackd2-dev libsndfile1-dev sordi
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev
    libgl-dev libgtk-3-dev
    libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
    libebur128-dev sox ffmpeg flac python3 python3-soundfile python3-numpy
    libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth
    dpkg-dev file lintian help2man man-db
    jq bash-completion parallel x11-utils xdotool
    devscripts diffoscope
    fonts-open-sans fonts-jetbrains-mono
)
if [ "${1:-}" = --dsp ]; then
    shift
    packages=("${dsp_packages[@]}")
fi
packages+=("$@")

# One query for the whole list: it runs before every build, so it has to cost nothing.
installed=" $(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null \
    | sed -n 's/^install ok installed //p' | tr '\n' ' ' || true) "
missing=()
for package in "${packages[@]}"; do
    [[ "$installed" == *" $package "* ]] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo_if_needed=()
[ "$(id -u)" -eq 0 ] || sudo_if_needed=(sudo)
"${sudo_if_needed[@]}" apt-get update -qq
"${sudo_if_needed[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
