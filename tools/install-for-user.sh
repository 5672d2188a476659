#!/usr/bin/env bash
# Installs the plug-ins and the renderer for the current user only, where hosts and the shell
# look without root rights, or removes them again:
#
#   ~/.vst3/Vellurant TAVORN.vst3      the VST3 plug-in
#   ~/.lv2/Vellurant TAVORN.lv2        the LV2 plug-in
#   ~/.local/bin/tavorn-render         the renderer
#   ~/.local/share/man/man1/tavorn-render.1.gz   its manual page (man finds it there while
#                                      ~/.local/bin is on PATH)
#   ~/.local/share/bash-completion/completions/tavorn-render   its bash completion (where
#                                      bash-completion looks for a user's own)
#
# usage: tools/install-for-user.sh [BUILD_DIR]    install from a built tree (default: build)
#        tools/install-for-user.sh --uninstall    remove what the install put there
#
# The files come from the project's own install rules (cmake --install into a scratch prefix).
# Each is copied beside its destination and renamed into place, so an interrupted install
# leaves the earlier copy or the new one, never half of one. A record of every file (with its
# checksum) and every folder the install made is kept in
# ${XDG_DATA_HOME:-~/.local/share}/vellurant-tavorn/installed-files; the uninstall removes those
# files only, leaves any file that was changed since or that the user added, and removes a
# folder only when it made it and it is empty.
set -euo pipefail

repository="$(cd "$(dirname "$0")/.." && pwd)"
record_dir="${XDG_DATA_HOME:-$HOME/.local/share}/vellurant-tavorn"
record="$record_dir/installed-files"

fail()
{
    echo "error: $*" >&2
    exit 1
}

[ -n "${HOME:-}" ] && [ -d "$HOME" ] || fail "HOME does not name a folder"
[[ "$HOME$record" != *$'\n'* && "$HOME$record" != *$'\t'* ]] || fail "a tab or line break in HOME is not supported"

scratch=""
# Scratch copies beside the destinations, as "scratch<TAB>destination".
partials=()
cleanup()
{
    [ -z "$scratch" ] || rm -rf "$scratch"
    local entry partial destination
    for entry in "${partials[@]}"; do
        partial="${entry%%$'\t'*}"
        destination="${entry#*$'\t'}"
        # Stopped between moving the earlier copy aside and the new one into place.
        if [ -e "$partial/earlier" ] && [ ! -e "$destination" ] && [ ! -L "$destination" ]; then
            mv -T "$partial/earlier" "$destination"
        fi
        rm -rf "$partial"
    done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Record lines: "file<TAB>sha256<TAB>path" or "dir<TAB>-<TAB>path".
checksum() { sha256sum < "$1" | cut -d ' ' -f 1; }

# Makes the folder and any missing parent below HOME, and prints each one it made.
make_folder()
{
    local folder="$1" missing=()
    while [ ! -d "$folder" ]; do
        missing=("$folder" "${missing[@]}")
        folder="$(dirname "$folder")"
    done
    for folder in "${missing[@]}"; do
        mkdir "$folder"
        printf 'dir\t-\t%s\n' "$folder"
    done
}

# Replaces the record with the lines given, without repeats, in one step.
write_record()
{
    awk '!seen[$0]++' "$1" > "$record.partial"
    mv -f "$record.partial" "$record"
}

# Copies SOURCE (a file or a folder) to DESTINATION by way of a scratch copy beside it, then
# swaps it into place; an earlier copy at DESTINATION (ours or by hand) is replaced.
put_in_place()
{
    local source="$1" destination="$2"
    local parent name partial
    parent="$(dirname "$destination")"
    name="$(basename "$destination")"
    partial="$(mktemp -d "$parent/.$name.partial.XXXXXX")"
    partials+=("$partial"$'\t'"$destination")
    cp -R "$source" "$partial/$name"
    if [ -e "$destination" ] || [ -L "$destination" ]; then
        echo "  replacing the earlier $destination"
        mv -T "$destination" "$partial/earlier"
    fi
    mv -T "$partial/$name" "$destination"
    rm -rf "$partial"
}

install_for_user()
{
    local build_dir="$1"
    [ -f "$build_dir/cmake_install.cmake" ] \
        || fail "'$build_dir' is not a configured build tree: build the project first (./build.sh)"
    command -v cmake > /dev/null || fail "cmake is not installed"

    scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavorn-user-install.XXXXXX")"
    local staged="$scratch/prefix"
    cmake --install "$build_dir" --prefix "$staged" --strip > "$scratch/install.log" 2>&1 \
        || { cat "$scratch/install.log" >&2; fail "cmake --install failed: is '$build_dir' built?"; }

    local vst3 lv2
    vst3="$(find "$staged/lib/vst3" -mindepth 1 -maxdepth 1 -name '*.vst3' -print -quit)"
    lv2="$(find "$staged/lib/lv2" -mindepth 1 -maxdepth 1 -name '*.lv2' -print -quit)"
    [ -n "$vst3" ] && [ -n "$lv2" ] && [ -f "$staged/bin/tavorn-render" ] && [ -f "$staged/share/man/man1/tavorn-render.1.gz" ] \
        || fail "the build tree installed no VST3 bundle, LV2 bundle, renderer or manual page"

    local -a items=(
        "$vst3|$HOME/.vst3/$(basename "$vst3")"
        "$lv2|$HOME/.lv2/$(basename "$lv2")"
        "$staged/bin/tavorn-render|$HOME/.local/bin/tavorn-render"
        "$staged/share/man/man1/tavorn-render.1.gz|$HOME/.local/share/man/man1/tavorn-render.1.gz"
        "$staged/share/bash-completion/completions/tavorn-render|${BASH_COMPLETION_USER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/bash-completion}/completions/tavorn-render"
    )

    # What an earlier install recorded stays ours until this one replaces it.
    local new_record="$scratch/record"
    if [ -f "$record" ]; then
        cp "$record" "$new_record"
    else
        : > "$new_record"
    fi

    local item source destination
    for item in "${items[@]}"; do
        source="${item%%|*}"
        destination="${item#*|}"
        make_folder "$(dirname "$destination")" >> "$new_record"
        # Recorded before the swap too, so an interrupted install leaves nothing unrecorded.
        make_folder "$record_dir" >> "$new_record"
        write_record "$new_record"
        put_in_place "$source" "$destination"
        echo "  $destination"
        gone="$destination" awk -F '\t' \
            '!($1 == "file" && ($3 == ENVIRON["gone"] || index($3, ENVIRON["gone"] "/") == 1))' \
            "$new_record" > "$new_record.kept"
        mv -f "$new_record.kept" "$new_record"
        find "$destination" -type d -printf 'dir\t-\t%p\n' >> "$new_record"
        while IFS= read -r -d '' file; do
            printf 'file\t%s\t%s\n' "$(checksum "$file")" "$file" >> "$new_record"
        done < <(find "$destination" -type f -print0)
        write_record "$new_record"
    done

    echo "Installed for $(id -un). Uninstall with: $0 --uninstall"
    case ":$PATH:" in
        *":$HOME/.local/bin:"*) ;;
        *) echo "note: $HOME/.local/bin is not on your PATH; add it to run tavorn-render by name (and for man to find its page)" ;;
    esac
}

uninstall_for_user()
{
    if [ ! -f "$record" ]; then
        echo "Nothing to uninstall: no record of an install for this user ($record)."
        return
    fi

    local -a entries folders=()
    mapfile -t entries < "$record"
    local entry kind sum path kept=0
    for entry in "${entries[@]}"; do
        IFS=$'\t' read -r kind sum path <<< "$entry"
        case "$kind" in
            file)
                [ -f "$path" ] && [ ! -L "$path" ] || continue
                if [ "$(checksum "$path")" = "$sum" ]; then
                    rm -f "$path"
                    echo "  removed $path"
                else
                    echo "  kept $path: it changed after the install"
                    kept=$((kept + 1))
                fi
                ;;
            dir) folders+=("$path") ;;
        esac
    done
    rm -f "$record"

    # Deepest first; a folder still holding something (the user's own files) stays.
    local depth
    for path in "${folders[@]}"; do
        depth="${path//[^\/]/}"
        printf '%d\t%s\n' "${#depth}" "$path"
    done | sort -rn -k 1,1 | cut -f 2- | while IFS= read -r path; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            rmdir "$path" 2> /dev/null || echo "  kept $path: it holds files the install did not put there"
        fi
    done
    echo "Uninstalled."
    [ "$kept" -eq 0 ] || echo "$kept changed file(s) left in place."
}

case "${1:-}" in
    --uninstall)
        [ $# -eq 1 ] || fail "usage: $0 --uninstall"
        uninstall_for_user
        ;;
    -h | --help)
        sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
        ;;
    -*)
        fail "unknown option $1 (try --help)"
        ;;
    *)
        [ $# -le 1 ] || fail "usage: $0 [BUILD_DIR]"
        install_for_user "$(realpath -m "${1:-$repository/build}")"
        ;;
esac
