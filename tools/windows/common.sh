# Shared by the Windows build and check scripts: paths, the toolchain's names and failing with
# one clear message.

repository="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mingw_triple=x86_64-w64-mingw32
mingw_sysroot="/usr/$mingw_triple"
build_jobs="${TAVORN_JOBS:-2}"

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
