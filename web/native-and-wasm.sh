# The opening the web checks share, sourced from the repository root's web/: the native build
# directory (first argument, default build), the WebAssembly module built into build-web, and a
# scratch folder $work removed on exit.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
native=${1:-build}

web/build-wasm.sh build-web > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
