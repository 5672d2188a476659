#!/usr/bin/env bash
# Installs the Debian package with apt as a user would, checks what lands where and that the
# installed renderer runs, then removes it with apt and checks that none of its files or
# folders are left. Needs root (CI runs as root); refuses to touch a system that already has
# the package installed.
#
# usage: tools/ci/debian-package-round-trip.sh [BUILD_DIR]      default build
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir="$(realpath "${1:-build}")"
[ "$(id -u)" -eq 0 ] || { echo "error: apt install needs root" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-apt-round-trip.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch" # apt reads the package as its sandbox user

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; echo "error: cpack failed" >&2; exit 1; }
deb="$(find "$scratch" -maxdepth 1 -name '*.deb' -print -quit)"
package="$(dpkg-deb --field "$deb" Package)"
if dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "installed"; then
    echo "error: $package is installed on this system already; remove it first" >&2
    exit 1
fi

# The package's paths, and which of them (shared folders such as /usr/lib/lv2) exist already.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' > "$scratch/paths"
while IFS= read -r path; do
    [ -e "$path" ] && echo "$path"
done < "$scratch/paths" > "$scratch/there-before" || true

export DEBIAN_FRONTEND=noninteractive
echo "apt install $(basename "$deb")"
apt-get install -y -qq "$deb" > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; exit 1; }

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

dpkg-query -L "$package" > "$scratch/files"
for path in /usr/lib/vst3 /usr/lib/lv2; do
    grep -q "^$path/.*\.\(vst3\|lv2\)$" "$scratch/files" || fail "no bundle in $path"
done
while IFS= read -r path; do
    [ -e "$path" ] || fail "dpkg lists $path, which is not there"
done < "$scratch/files"
command -v tavorn-render > /dev/null || fail "tavorn-render is not on the PATH"
[[ "$(tavorn-render --help)" == "Usage: tavorn-render"* ]] || fail "the installed tavorn-render does not run"
man -w tavorn-render > /dev/null 2>&1 || [ ! -d /usr/share/man/man1 ] || fail "man tavorn-render finds no page"

echo "apt remove $package"
apt-get remove -y -qq "$package" > "$scratch/remove.log" 2>&1 || { cat "$scratch/remove.log" >&2; exit 1; }
status="$(dpkg-query -W -f='${Status}' "$package" 2> /dev/null || true)"
[ -z "$status" ] || [[ "$status" == *not-installed* ]] || fail "after apt remove, dpkg says: $status"
while IFS= read -r path; do
    if grep -qxF "$path" "$scratch/there-before"; then
        [ -e "$path" ] || fail "$path, there before the install, is gone after apt remove"
    else
        [ ! -e "$path" ] || fail "$path is left after apt remove"
    fi
done < "$scratch/paths"

if [ "$failures" -ne 0 ]; then
    echo "apt round trip FAILED ($failures)"
    exit 1
fi
echo "apt round trip passed: $(grep -c . "$scratch/paths") paths installed, $(grep -c . "$scratch/there-before" || true) of them shared folders that stay"
