#!/usr/bin/env bash
# Builds the browser page: the engine's WebAssembly module and its description, the page's files, the window's
# palette and design table taken from the editor's source, the header's artwork, and the demo loop.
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
# The window's geometry, shades, fonts and words, from the table the editor paints with.
node web/design.mjs build-web/tavorn-design.wasm > "$out/design.js"
cp resources/TavornIdentity.svg "$out/identity.svg"
cp resources/VellurantOfficial.png "$out/brand.png"
cp "$demo" "$out/demo.wav"

# The colours have one home, the editor's palette: `inline const juce::Colour name { 0xAARRGGBBu };`
{
    echo ":root {"
    sed -n 's/^inline const juce::Colour \([A-Za-z]*\) { 0x[0-9a-fA-F]\{2\}\([0-9a-fA-F]\{6\}\)u };.*/  --\1: #\2;/p' source/editor/Palette.h
    echo "}"
} > "$out/palette.css"
[ "$(grep -c -- '--' "$out/palette.css")" -eq 7 ] || { echo "$0: the palette in source/editor/Palette.h changed shape" >&2; exit 1; }
# Installable and offline: the manifest, the icon (the identity mark, the first square of the
# identity artwork) and the list of files the service worker keeps, under the product's version.
# shellcheck source=../identity.env
source identity.env
window_colour=$(sed -n 's/^  --windowColour: \(#[0-9a-f]*\);$/\1/p' "$out/palette.css")
sed -e '1s/viewBox="[^"]*" width="[^"]*" height="[^"]*"/viewBox="0 0 64 64" width="64" height="64"/' \
    -e "2s/fill=\"none\"/fill=\"$window_colour\"/" resources/TavornIdentity.svg > "$out/icon.svg"
cat > "$out/manifest.webmanifest" << EOF
{
  "name": "$TAVORN_PRODUCT_NAME",
  "short_name": "${TAVORN_PRODUCT_NAME##* }",
  "description": "$TAVORN_PRODUCT_NAME $TAVORN_VERSION by $TAVORN_MAKER in the browser",
  "start_url": "./",
  "scope": "./",
  "display": "standalone",
  "background_color": "$window_colour",
  "theme_color": "$window_colour",
  "icons": [{ "src": "icon.svg", "sizes": "any", "type": "image/svg+xml", "purpose": "any" }]
}
EOF
{
    echo "// Written by web/build-page.sh: what the service worker keeps, for this version."
    echo "self.offlineVersion = '$TAVORN_VERSION';"
    echo "self.offlineFiles = ['./',"
    (cd "$out" && find . -type f ! -name offline.js ! -name offline-files.js | LC_ALL=C sort | sed "s|^\./\(.*\)|    '\1',|")
    echo "];"
} > "$out/offline-files.js"
echo "Web page: $out (serve it with: cd $out && python3 -m http.server)"
