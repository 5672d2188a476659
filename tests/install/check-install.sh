#!/usr/bin/env bash
# Installs the built tree into a throw-away prefix (with a space in its path, as users' paths
# have) and checks it as someone who installed it meets it: exactly the shipped files, each
# component on its own, plug-in modules that resolve their libraries and export their entry
# points, and an installed renderer that plays the same as the one in the build tree.
#
# usage: check-install.sh BUILD_DIR PRODUCT_NAME ARCHITECTURE LV2_URI LV2_BINARY LV2_UI_BINARY [LILV_HOST VST3_HOST]
#   run by CTest (tests/install/CMakeLists.txt), which passes the names from the project and the
#   test hosts that are not built on the framework, run here against the installed bundles.
set -euo pipefail

build_dir="$(realpath "$1")"
product="$2"
architecture="$3"
lv2_uri="$4"
lv2_binary="$5"
lv2_ui_binary="$6"
lilv_host="${7:-}"
vst3_host="${8:-}"

source "$(dirname "$0")/common.sh"

vst3_module="$(shipped_files vst3)"
lv2_bundle="lib/lv2/$product.lv2"

# Installs into PREFIX (all components, or the one named) and compares the files there with
# the list expected.
install_and_compare()
{
    local prefix="$1" component="$2" expected="$3"
    local what=(--prefix "$prefix")
    [ "$component" = all ] || what+=(--component "$component")
    cmake --install "$build_dir" "${what[@]}" > "$scratch/install-$component.log" 2>&1 \
        || { cat "$scratch/install-$component.log" >&2; fail "cmake --install ($component)"; return; }

    local found
    found="$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)"
    if [ "$found" != "$(LC_ALL=C sort <<< "$expected")" ]; then
        fail "component $component installs other files than expected"
        diff <(LC_ALL=C sort <<< "$expected") <(echo "$found") >&2 || true
    fi
}

echo "== each component on its own"
for component in "${shipped_components[@]}"; do
    install_and_compare "$scratch/only $component" "$component" "$(shipped_files "$component")"
done

echo "== everything"
prefix="$scratch/prefix with space"
install_and_compare "$prefix" all "$(shipped_files all)"
# Installing over an earlier install of the same version is how an upgrade looks.
install_and_compare "$prefix" all "$(shipped_files all)"

# Checks of what is installed under $prefix, as hosts and users load it from there. Hosts that
# load the plug-ins run against these two bundles.
installed_vst3_bundle="$prefix/lib/vst3/$product.vst3"
installed_lv2_bundle="$prefix/$lv2_bundle"
echo "== the installed plug-ins"
for module in "$prefix/$vst3_module" "$installed_lv2_bundle/$lv2_binary" "$installed_lv2_bundle/$lv2_ui_binary" \
    "$prefix/bin/tavorn-render"; do
    if ldd "$module" | grep -q "not found"; then
        fail "$module does not find all its libraries:"
        ldd "$module" | grep "not found" >&2
    fi
done
exports_of() { nm -D --defined-only "$1" | awk '{ print $NF }'; }
vst3_exports="$(exports_of "$prefix/$vst3_module")"
for entry in GetPluginFactory ModuleEntry ModuleExit; do
    grep -qx "$entry" <<< "$vst3_exports" || fail "the installed VST3 module does not export $entry"
done
[ "$(exports_of "$installed_lv2_bundle/$lv2_binary")" = lv2_descriptor ] \
    || fail "the installed LV2 module exports more or less than lv2_descriptor"
[ "$(exports_of "$installed_lv2_bundle/$lv2_ui_binary")" = lv2ui_descriptor ] \
    || fail "the installed LV2 window module exports more or less than lv2ui_descriptor"
manifest="$installed_lv2_bundle/manifest.ttl"
grep -qF "<$lv2_uri>" "$manifest" || fail "the installed LV2 manifest does not name $lv2_uri"
grep -qF "lv2:binary <${lv2_binary// /%20}>" "$manifest" || fail "the installed LV2 manifest does not name its binary"

echo "== hosts that are not built on the framework, loading the installed plug-ins"
if [ -n "$lilv_host" ]; then
    LV2_PATH="$prefix/lib/lv2:/usr/lib/lv2" TAVORN_RENDER="$prefix/bin/tavorn-render" "$lilv_host" > "$scratch/lilv.log" 2>&1 \
        || { cat "$scratch/lilv.log" >&2; fail "the lilv host on the installed LV2 bundle"; }
fi
if [ -n "$vst3_host" ]; then
    "$vst3_host" check "$installed_vst3_bundle" > "$scratch/vst3.log" 2>&1 \
        || { cat "$scratch/vst3.log" >&2; fail "the raw VST3 host on the installed VST3 bundle"; }
fi

echo "== the installed renderer"
# Found on the PATH and run in a folder of its own, which must hold nothing but its output after.
work="$scratch/render here"
mkdir "$work"
"$build_dir/tools/make-demo-material" "$work/input.wav" > /dev/null
settings=(--mass 0.6 --lift 0.4 --style spiral --drive 3)
usage="$(cd "$work" && PATH="$prefix/bin:$PATH" tavorn-render --help)" || fail "the installed tavorn-render --help"
[[ "$usage" == "Usage: tavorn-render"* ]] || fail "the installed tavorn-render prints no usage"
(cd "$work" && PATH="$prefix/bin:$PATH" tavorn-render input.wav "installed output.wav" "${settings[@]}") \
    > "$scratch/installed.log" 2>&1 || { cat "$scratch/installed.log" >&2; fail "the installed tavorn-render"; }
"$build_dir/renderer/tavorn-render" "$work/input.wav" "$scratch/built output.wav" "${settings[@]}" > "$scratch/built.log" 2>&1 \
    || { cat "$scratch/built.log" >&2; fail "the built tavorn-render"; }
cmp -s "$work/installed output.wav" "$scratch/built output.wav" \
    || fail "the installed renderer's output differs from the build tree's"
left="$(cd "$work" && ls -A | LC_ALL=C sort | paste -sd '|')"
[ "$left" = "input.wav|installed output.wav" ] || fail "the renderer's folder holds $left"

finish "install check"
