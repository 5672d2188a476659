# Shared by the install checks: a scratch folder removed on exit, failures counted and reported
# at the end, and what each install component ships.

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-$(basename "$0" .sh).XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail()
{
    echo "FAILED${case_name:+ ($case_name)}: $*" >&2
    failures=$((failures + 1))
}

# Ends the check: passes when nothing failed.
finish()
{
    if [ "$failures" -ne 0 ]; then
        echo "$1 FAILED ($failures)"
        exit 1
    fi
    echo "$1 passed"
}

# What each install component puts under the prefix, one path a line. Needs product,
# architecture, lv2_binary and lv2_ui_binary set.
shipped_components=(vst3 lv2 render)
shipped_files()
{
    local bundle_lv2="lib/lv2/$product.lv2"
    case "$1" in
        vst3) echo "lib/vst3/$product.vst3/Contents/$architecture-linux/$product.so" ;;
        lv2) printf '%s\n' "$lv2_binary" "$lv2_ui_binary" dsp.ttl manifest.ttl presets.ttl ui.ttl | sed "s|^|$bundle_lv2/|" ;;
        render) printf '%s\n' bin/tavorn-render share/man/man1/tavorn-render.1.gz share/bash-completion/completions/tavorn-render ;;
        all) shipped_files vst3; shipped_files lv2; shipped_files render ;;
    esac
}
