#!/usr/bin/env bash
# The per-user install and uninstall (tools/install-for-user.sh), with HOME pointed at throw-away
# folders that have spaces in their names: what lands where, that the installed renderer runs,
# and that the uninstall takes away exactly what the install added, whatever else the user
# keeps there, whether it runs once or twice.
#
# usage: check-user-install.sh BUILD_DIR PRODUCT_NAME ARCHITECTURE
set -euo pipefail

repository="$(cd "$(dirname "$0")/../.." && pwd)"
tool="$repository/tools/install-for-user.sh"
build_dir="$(realpath "$1")"
product="$2"
vst3_module="Contents/$3-linux/$product.so"

source "$(dirname "$0")/common.sh"

# Every path below HOME with its type and, for files, its content's checksum.
snapshot()
{
    (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort | while read -r type path; do
        if [ "$type" = f ]; then
            echo "f $path $(sha256sum < "$path" | cut -c 1-16)"
        else
            echo "$type $path"
        fi
    done)
}

same_as()
{
    local expected="$1" what="$2"
    local now
    now="$(snapshot "$HOME")"
    if [ "$now" != "$expected" ]; then
        fail "$what"
        diff <(echo "$expected") <(echo "$now") >&2 || true
    fi
}

run_tool()
{
    "$tool" "$@" > "$scratch/tool.log" 2>&1 || { cat "$scratch/tool.log" >&2; fail "install-for-user.sh $* failed"; }
}

installed_paths=(
    ".vst3/$product.vst3"
    ".lv2/$product.lv2"
    ".local/bin/tavorn-render"
    ".local/share/man/man1/tavorn-render.1.gz"
    ".local/share/bash-completion/completions/tavorn-render"
)

check_installed()
{
    local path
    for path in "${installed_paths[@]}"; do
        [ -e "$HOME/$path" ] || fail "no $path after the install"
    done
    [ -f "$HOME/.vst3/$product.vst3/$vst3_module" ] || fail "the VST3 bundle has no module"
    [ -f "$HOME/.lv2/$product.lv2/manifest.ttl" ] || fail "the LV2 bundle has no manifest"
    [[ "$("$HOME/.local/bin/tavorn-render" --help)" == "Usage: tavorn-render"* ]] || fail "the installed renderer does not run"
    # man looks beside each folder of PATH; with ~/.local/bin there, it finds the page.
    if command -v man > /dev/null; then
        [ "$(PATH="$HOME/.local/bin:$PATH" MANPATH= man -w tavorn-render)" = "$HOME/.local/share/man/man1/tavorn-render.1.gz" ] \
            || fail "man does not find the installed manual page"
    fi
    # bash-completion finds a user's own completion there, by the command's name, on first use.
    # Its loader splits the folder's path at white space, so under such a home the file is only
    # checked to set the completion up when sourced as the loader would.
    if [ -f /usr/share/bash-completion/bash_completion ]; then
        local load='__load_completion tavorn-render'
        [[ "$HOME" != *[[:space:]]* ]] || load='. "$HOME/.local/share/bash-completion/completions/tavorn-render"'
        [ "$(PATH="$HOME/.local/bin:$PATH" XDG_DATA_HOME= BASH_COMPLETION_USER_DIR= bash -c \
              ". /usr/share/bash-completion/bash_completion; $load && complete -p tavorn-render")" \
              = "complete -F _tavorn_render tavorn-render" ] || fail "bash-completion does not load the installed completion"
    fi
    if find "$HOME" -name '*.partial*' | grep -q .; then
        fail "scratch copies left beside the destinations"
    fi
}

# Each case gets a fresh HOME, prepares what the user already has there, and checks after a full
# install/uninstall round.
new_home()
{
    case_name="$1"
    echo "== $case_name"
    export HOME="$scratch/$case_name/home of user"
    unset XDG_DATA_HOME
    mkdir -p "$HOME"
}

new_home "nothing there before"
before="$(snapshot "$HOME")"
run_tool "$build_dir"
check_installed
run_tool "$build_dir" # again, as an upgrade does
grep -q "replacing the earlier" "$scratch/tool.log" || fail "a second install does not say it replaces the first"
check_installed
run_tool --uninstall
same_as "$before" "the uninstall leaves something behind"
run_tool --uninstall
grep -q "Nothing to uninstall" "$scratch/tool.log" || fail "a second uninstall does not say there is nothing to do"
same_as "$before" "a second uninstall changes something"

new_home "the user's own plug-ins and tools"
mkdir -p "$HOME/.vst3/Other Plugin.vst3/Contents/x86_64-linux" "$HOME/.lv2/other.lv2" "$HOME/.local/bin" "$HOME/.local/share/other app"
echo module > "$HOME/.vst3/Other Plugin.vst3/Contents/x86_64-linux/Other Plugin.so"
echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .' > "$HOME/.lv2/other.lv2/manifest.ttl"
echo '#!/bin/sh' > "$HOME/.local/bin/my tool"
echo settings > "$HOME/.local/share/other app/settings"
before="$(snapshot "$HOME")"
run_tool "$build_dir"
check_installed
run_tool --uninstall
same_as "$before" "the uninstall touches the user's other things"

new_home "files the user added or changed in a bundle"
run_tool "$build_dir"
echo "my notes" > "$HOME/.lv2/$product.lv2/my notes.txt"
echo "# edited" >> "$HOME/.vst3/$product.vst3/$vst3_module"
run_tool --uninstall
[ -f "$HOME/.lv2/$product.lv2/my notes.txt" ] || fail "the user's own file in the bundle is gone"
[ -f "$HOME/.vst3/$product.vst3/$vst3_module" ] || fail "a file changed after the install is gone"
remaining="$(cd "$HOME" && find . -type f -printf '%P\n' | LC_ALL=C sort | paste -sd '|')"
[ "$remaining" = ".lv2/$product.lv2/my notes.txt|.vst3/$product.vst3/$vst3_module" ] \
    || fail "after the uninstall, files left are: $remaining"

new_home "an earlier copy by hand and a link to a build tree"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$scratch/$case_name/developer build/$product.lv2"
cp -R "$build_dir/tavorn_artefacts/Release/VST3/$product.vst3" "$HOME/.vst3/"
echo "manifest" > "$scratch/$case_name/developer build/$product.lv2/manifest.ttl"
ln -s "$scratch/$case_name/developer build/$product.lv2" "$HOME/.lv2/$product.lv2"
linked_before="$(snapshot "$scratch/$case_name/developer build")"
run_tool "$build_dir"
check_installed
[ ! -L "$HOME/.lv2/$product.lv2" ] || fail "the link was installed through instead of replaced"
[ "$(snapshot "$scratch/$case_name/developer build")" = "$linked_before" ] || fail "the install wrote into the link's target"
run_tool --uninstall
left="$(cd "$HOME" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | paste -sd '|')"
[ "$left" = ".lv2|.vst3" ] || fail "after the uninstall, HOME holds: $left"

new_home "a build tree that is not there"
if "$tool" "$scratch/no such build" > "$scratch/tool.log" 2>&1; then
    fail "installing from a missing build tree succeeds"
fi
[ -z "$(ls -A "$HOME")" ] || fail "a failed install leaves files in HOME"

finish "per-user install check"
