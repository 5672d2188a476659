#!/usr/bin/env bash
# Builds the Debian package from the built tree (CPack, into a throw-away folder) and checks it
# as Debian's tools see it: the files under /usr, the control fields that apt acts on, and
# lintian with no errors and no hardening tags (its warnings are printed). Installing and
# removing it with apt needs root and happens in .ci/run.
#
# usage: check-package.sh BUILD_DIR PRODUCT_NAME ARCHITECTURE LV2_BINARY LV2_UI_BINARY PACKAGE_NAME
set -euo pipefail

build_dir="$(realpath "$1")"
product="$2"
architecture="$3"
lv2_binary="$4"
lv2_ui_binary="$5"
package="$6"

source "$(dirname "$0")/common.sh"


echo "== building the package"
cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; echo "cpack failed"; exit 1; }
debs=("$scratch"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made ${#debs[@]} packages: ${debs[*]}"; exit 1; }
deb="${debs[0]}"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== files"
expected="$( { shipped_files all | sed 's|^|usr/|'; printf '%s\n' "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"; } | LC_ALL=C sort)"
found="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$found" != "$expected" ]; then
    fail "the package holds other files than the install rules ship"
    diff <(echo "$expected") <(echo "$found") >&2 || true
fi

echo "== control fields"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is $(field Package)"
# Every library the modules and the renderer link, and those the editor opens at run time.
depends="$(field Depends)"
for library in libc6 libstdc++6 libfreetype6 libpng16-16 libx11-6 libxext6 libxcursor1 libxinerama1 libxrandr2 libxrender1; do
    [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer has no address: $(field Maintainer)"

echo "== lintian"
# Lintian refuses nothing as root but says so on stderr; CI runs as root. Its hardening tags
# (no RELRO, no PIE: warnings; no BIND_NOW, no fortified calls: only shown with --display-info)
# fail the check whatever their level: every binary in the package is built hardened.
lintian --info --display-info "$deb" > "$scratch/lintian.log" 2> "$scratch/lintian.err" || true
if grep -q '^E: ' "$scratch/lintian.log"; then
    fail "lintian reports errors"
    grep '^E: ' "$scratch/lintian.log" >&2
fi
if grep -q '^[EWI]: [^ ]*: hardening-' "$scratch/lintian.log"; then
    fail "lintian finds binaries built without hardening"
    grep '^[EWI]: [^ ]*: hardening-' "$scratch/lintian.log" >&2
fi
grep -v "running with root privileges" "$scratch/lintian.err" >&2 || true
warnings="$(grep -c '^W: ' "$scratch/lintian.log" || true)"
echo "lintian: $(grep -c '^E: ' "$scratch/lintian.log" || true) errors, $warnings warnings"
grep '^W: ' "$scratch/lintian.log" || true

finish "package check"
