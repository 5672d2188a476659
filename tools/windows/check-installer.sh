#!/usr/bin/env bash
# Checks the Windows installer (tools/windows/build-installer.sh) under Wine as a user meets
# it, in a throw-away 64-bit Wine prefix with no display:
#
#   1. installs silently (/S): the bundle in %CommonProgramFiles%\VST3, identical to the built
#      one, and the Apps & Features entry with its values;
#   2. runs the Windows check (check-vst3.sh) on the module where it is installed, as a host
#      finds it there;
#   3. uninstalls silently through the entry's QuietUninstallString, then checks that no file,
#      folder or registry key of ours is left and nothing else changed;
#   4. the same round again with another plug-in already in the VST3 folder, which must stay.
#
# Usage: tools/windows/check-installer.sh [INSTALLER]
#   INSTALLER   default build-windows/<product> <version> Setup.exe
#   TAVORN_SKIP_MODULE_CHECK=1   leaves out step 2
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

product="$(product_define PRODUCT_NAME)"
company="$(product_define COMPANY_NAME)"
version="$(product_define PRODUCT_VERSION)"
installer="$(realpath -m "${1:-$repository/build-windows/$product $version Setup.exe}")"
built_bundle="$repository/build-windows/$product.vst3"
[ -f "$installer" ] || fail "no installer at '$installer': build it with tools/windows/build-installer.sh"

wine="$(wine_program)"
wineserver="$(dirname "$wine")/wineserver"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-installer-check.XXXXXX")"
export WINEPREFIX="$scratch/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY= WAYLAND_DISPLAY=
cleanup()
{
    "$wineserver" -k 2> /dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

drive_c="$WINEPREFIX/drive_c"
vst3_folder="$drive_c/Program Files/Common Files/VST3"
installed_bundle="$vst3_folder/$product.vst3"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$company $product"

failures=0
check() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Runs a Windows program and waits until every process it started has ended (the uninstaller
# hands over to a copy of itself in the temporary folder and returns at once).
run_windows()
{
    nice -n 15 "$wine" "$@"
    local status=$?
    "$wineserver" -w
    return $status
}

registry_value()
{
    "$wine" reg query "$key" /v "$1" /reg:64 2> /dev/null | tr -d '\r' \
        | awk -v name="$1" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print }'
}

# Every path under Program Files, ProgramData and the users' temporary folders (where an install
# or the uninstaller's copy of itself could leave something), and the lines of the machine's
# registry that name the product or its maker.
snapshot()
{
    (cd "$drive_c" && find "Program Files" "Program Files (x86)" ProgramData users/*/Temp -printf '%y %p\n' 2> /dev/null | LC_ALL=C sort)
    grep -F -i -e "$product" -e "$company" "$WINEPREFIX/system.reg" || true
}

install_and_uninstall()
{
    local before
    before="$(snapshot)"

    echo "installing silently"
    run_windows "$installer" /S || check "the installer exits with $?"
    [ -f "$installed_bundle/Contents/x86_64-win/$product.vst3" ] || { check "no module in '$installed_bundle'"; return; }
    diff -r "$built_bundle" "$installed_bundle" > /dev/null || check "the installed bundle differs from the built one"

    local name expected value
    for name in DisplayName DisplayVersion Publisher; do
        case "$name" in
            DisplayName) expected="$product" ;;
            DisplayVersion) expected="$version" ;;
            Publisher) expected="$company" ;;
        esac
        value="$(registry_value "$name")"
        [ "$value" = "$expected" ] || check "Apps & Features $name is '$value', not '$expected'"
    done
    local size
    size="$(registry_value EstimatedSize)"
    [[ "$size" =~ ^0x[0-9a-f]+$ ]] && [ $((size)) -ge $(( $(du -sk "$installed_bundle" | cut -f 1) / 2 )) ] \
        || check "EstimatedSize is '$size'"
    local uninstall quiet
    uninstall="$(registry_value UninstallString)"
    quiet="$(registry_value QuietUninstallString)"
    [[ "$uninstall" =~ ^\"[^\"]+Uninstall\.exe\"$ ]] || check "UninstallString is '$uninstall'"
    [ "$quiet" = "$uninstall /S" ] || check "QuietUninstallString is '$quiet'"

    if [ "$1" = with-module-check ] && [ "${TAVORN_SKIP_MODULE_CHECK:-0}" != 1 ]; then
        echo
        TAVORN_WINE_PREFIX="$WINEPREFIX" "$here/check-vst3.sh" "$installed_bundle" || check "the Windows check of the installed module"
        echo
    fi

    echo "uninstalling silently: $quiet"
    local program="${quiet#\"}"
    program="${program%%\"*}"
    run_windows "$program" /S || check "the uninstaller exits with $?"
    if "$wine" reg query "$key" /reg:64 > /dev/null 2>&1; then
        check "the Apps & Features entry is left"
    fi
    # Windows deletes what was marked for deletion at the next start; so does Wine's restart.
    "$wine" wineboot --restart > /dev/null 2>&1 || check "wineboot --restart failed"
    "$wineserver" -w
    local after
    after="$(snapshot)"
    if [ "$after" != "$before" ]; then
        check "the uninstall leaves something behind or takes something away"
        diff <(echo "$before") <(echo "$after") >&2 || true
    fi
}

echo "Creating a Wine prefix"
nice -n 15 "$wine" wineboot --init > "$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; fail "wineboot failed"; }
"$wineserver" -w

echo
echo "== $(basename "$installer"), no VST3 folder before"
install_and_uninstall with-module-check
[ ! -e "$vst3_folder" ] || check "the VST3 folder that the install made is left"

echo
echo "== another plug-in in the VST3 folder before"
mkdir -p "$vst3_folder/Other Plugin.vst3/Contents/x86_64-win"
echo module > "$vst3_folder/Other Plugin.vst3/Contents/x86_64-win/Other Plugin.vst3"
install_and_uninstall without-module-check

echo
if [ "$failures" -ne 0 ]; then
    echo "Windows installer check FAILED ($failures)"
    exit 1
fi
echo "Windows installer check passed"
