#!/usr/bin/env bash
# Builds the browser page and tests it in headless Chromium against tavorn-render.
#
# usage: web/check-page.sh [NATIVE_BUILD_DIR] [SCREENSHOT_PNG]
#   NATIVE_BUILD_DIR   default build: tavorn-render and make-demo-material built
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
screenshot=${2:-}

tools/install-debian-packages.sh chromium chromium-driver python3-selenium sox
page=build-web/page
"$native/tools/make-demo-material" build-web/demo.wav
web/build-page.sh build-web/demo.wav "$page" > /dev/null
/usr/bin/python3 web/test-page.py "$page" "$native/renderer/tavorn-render" ${screenshot:+--screenshot "$screenshot"}
