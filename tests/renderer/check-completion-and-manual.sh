#!/usr/bin/env bash
# The shell completion as bash-completion runs it on Tab, and the manual page as man shows it:
# every option of --help completes, every word offered for an option is one the program takes,
# files after "--", and the manual has the sections a manual page is read by.
#
# usage: tests/renderer/check-completion-and-manual.sh TAVORN_RENDER COMPLETION MANUAL.1.gz
set -uo pipefail
tool="$1" completion="$2" manual="$3"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir renders
touch take.wav take.flac notes.txt ./-intro.wav
ln -s "$tool" tavorn-render

# What Tab offers after the words given (the last one being completed), one a line, sorted.
complete_line()
{
    PATH="$scratch:$PATH" bash -c '
        . /usr/share/bash-completion/bash_completion
        . "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _tavorn_render tavorn-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" tavorn-render "$@"
}

# Every option of --help completes from "--".
offered=$(complete_line --)
for option in $("$tool" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    grep -qx -- "$option" <<< "$offered" || fail "Tab after -- does not offer $option"
done
[[ $(complete_line --sty) == --style ]] || fail "--sty does not complete to --style: $(complete_line --sty)"

# Every word offered is one the program takes: with no files given, it complains of those alone.
for option in --style --voicing --format --out-format; do
    words=$(complete_line "$option" "")
    [[ -n $words ]] || fail "nothing offered after $option"
    for word in $words; do
        message=$("$tool" "$option" "$word" 2>&1)
        [[ $message == *"missing IN"* || $message == *"give --out-dir"* ]] || fail "$option $word: $message"
    done
done

# Audio files by default, any file after --state, folders after --out-dir, files after "--".
[[ $(complete_line "") == $'-intro.wav\nrenders\ntake.flac\ntake.wav' ]] || fail "files: $(complete_line "")"
[[ $(complete_line --state "") == *notes.txt* ]] || fail "--state does not offer any file"
[[ $(complete_line --out-dir "") == renders ]] || fail "--out-dir offers more than folders: $(complete_line --out-dir "")"
[[ $(complete_line -- -i) == -intro.wav ]] || fail "a file named -intro.wav is not offered after --: $(complete_line -- -i)"

# The manual: the sections, each option of --help in OPTIONS, the exit statuses.
page=$(MANWIDTH=100 man -l "$manual" 2> /dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    grep -qx "$section" <<< "$page" || fail "the manual has no $section section"
done
options_section=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<< "$page")
for option in $("$tool" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    grep -q -- "$option" <<< "$options_section" || fail "the manual's OPTIONS do not list $option"
done
exit_section=$(sed -n '/^EXIT STATUS$/,/^EXAMPLES$/p' <<< "$page")
for status in '0' '1' '2' '128 \+ N'; do
    grep -qE "^ +$status( |$)" <<< "$exit_section" || fail "the manual's EXIT STATUS does not give $status"
done

if ((failures > 0)); then
    echo "$failures failures"
    exit 1
fi
echo "completion and manual as expected"
