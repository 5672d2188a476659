#!/usr/bin/env bash
# Builds the browser page: the engine's WebAssembly module and its description, the page's files, the window's
# palette taken from the editor's source, and the demo loop.
#
# usage: web/build-page.sh DEMO_WAV [OUT_DIR]      (default out/web; serve it with python3 -m http.server)
set -euo pipefail
cd "$(dirname "$0")/.."
demo=$1
out=${2:-out/web}

web/build-wasm.sh build-web > /dev/null
mkdir -p "$out/src"
cp web/page/*.html web/page/*.css web/page/*.js "$out/"
cp web/src/*.js "$out/src/"
cp build-web/tavorn-engine.wasm "$out/"
# What the module says of itself, for the audio thread, which names its parameters before it
# has a module to ask.
node web/describe.mjs build-web/tavorn-engine.wasm > "$out/description.js"
cp "$demo" "$out/demo.wav"

# The colours have one home, the editor's palette: `inline const juce::Colour name { 0xAARRGGBBu };`
{
    echo ":root {"
    sed -n 's/^inline const juce::Colour \([A-Za-z]*\) { 0x[0-9a-fA-F]\{2\}\([0-9a-fA-F]\{6\}\)u };.*/  --\1: #\2;/p' source/editor/Palette.h
    echo "}"
} > "$out/palette.css"
[ "$(grep -c -- '--' "$out/palette.css")" -eq 7 ] || { echo "$0: the palette in source/editor/Palette.h changed shape" >&2; exit 1; }
echo "Web page: $out (serve it with: cd $out && python3 -m http.server)"
