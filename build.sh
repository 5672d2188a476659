#!/usr/bin/env bash
# Builds the plug-in (VST3, LV2, Standalone), the renderer, tests and benchmarks, then renders
# the demo material through a few Mass and Lift settings into out/ and builds the browser page
# into out/web/.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-debian-packages.sh
cmake --preset release
cmake --build --preset release --parallel "$(nproc)"

tools/render-demo.sh build out
build/tools/make-window-picture out/window.png # the picture in the README: docs/images/window.png
web/build-page.sh out/demo-dry.wav out/web

source identity.env
artefacts="$(pwd)/build/tavorn_artefacts/Release"
echo
echo "Plug-in bundles:"
echo "  VST3:       $artefacts/VST3/$TAVORN_PRODUCT_NAME.vst3"
echo "  LV2:        $artefacts/LV2/$TAVORN_PRODUCT_NAME.lv2"
echo "  Standalone: $artefacts/Standalone/$TAVORN_PRODUCT_NAME"
echo "Demo renders: $(pwd)/out"
echo "Web page:     $(pwd)/out/web (cd out/web && python3 -m http.server, then open http://localhost:8000)"
