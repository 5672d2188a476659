# Shared by the Windows build and check scripts: paths, the toolchain's names and failing with
# one clear message.

repository="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The product's name and version, from its one identity source.
source "$repository/identity.env"
vst3_bundle_name="$TAVORN_PRODUCT_NAME.vst3"
mingw_triple=x86_64-w64-mingw32
mingw_sysroot="/usr/$mingw_triple"
build_jobs="${TAVORN_JOBS:-2}"
# The Windows module's whole export table: what a Windows host looks up by name.
vst3_module_exports=(GetPluginFactory InitDll ExitDll)
# Written by the Windows module's CMake configuration (cmake/WindowsInstaller.cmake).
product_defines="$repository/build-windows/cmake/installer/product.nsh"

fail()
{
    echo "error: $*" >&2
    exit 1
}

as_root()
{
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

require_tools()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || fail "'$tool' is not installed (tools/windows/install-debian-packages.sh installs what the Windows build needs)"
    done
}

# Debian installs wine64 outside PATH unless the wine wrapper package is there too.
wine_program()
{
    local wine
    wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
    [ -x "$wine" ] || fail "wine64 is not installed (tools/windows/install-debian-packages.sh installs it)"
    echo "$wine"
}

# A name or the version from the installer's definitions.
product_define()
{
    [ -f "$product_defines" ] || fail "no $product_defines: build the module first with tools/windows/build-vst3.sh"
    sed -n "s/^!define $1 \"\(.*\)\"\$/\1/p" "$product_defines"
}

# Windows randomises a module's address (over the whole 64-bit space) and keeps its data from
# being run only when the module's header asks for it: DllCharacteristics must hold all three.
check_dll_characteristics()
{
    local module="$1" characteristics flag missing=()
    characteristics="$("$mingw_triple-objdump" -p "$module" \
        | awk '/^DllCharacteristics/ { listed = 1; next } listed && /^\t+[A-Z_]+$/ { print $1; next } { listed = 0 }')"
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        grep -qx "$flag" <<< "$characteristics" || missing+=("$flag")
    done
    if [ ${#missing[@]} -ne 0 ]; then
        echo "$module: DllCharacteristics lacks ${missing[*]} (has: $(echo $characteristics))" >&2
        return 1
    fi
    echo "$module: DllCharacteristics $(echo $characteristics)"
}
