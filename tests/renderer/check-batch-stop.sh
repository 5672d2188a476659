#!/usr/bin/env bash
# A batch stopped while every one of its renders is writing: SIGINT to the whole process group
# (as Ctrl-C in a terminal sends it), SIGTERM to the batch alone (as kill does), SIGHUP to the
# group (as a closed terminal does). Each time the batch must end with 128 + the signal, leave
# no render of its own running, and leave the output folder as it found it: no temporary file,
# no half-written output, and the earlier file of the same name untouched.
#
# usage: tests/renderer/check-batch-stop.sh TAVORN_RENDER
set -euo pipefail
tool="$1"

scratch=$(mktemp -d)
batch=""
cleanup()
{
    [ -z "$batch" ] || kill -KILL -- "-$batch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"

# Long enough that both renders are still writing when the signal comes (small blocks slow
# them down); the signal is sent as soon as both temporary files are there.
sox -n -r 48000 -c 2 -b 24 a.wav synth 120 pinknoise vol 0.3
sox -n -r 48000 -c 2 -b 24 b.wav synth 120 brownnoise vol 0.3
mkdir out
printf 'an earlier render' > out/a.wav
listing_before=$(ls -A out)

failures=0
fail()
{
    echo "FAIL  $*" >&2
    failures=$((failures + 1))
}

for case in INT:group TERM:batch HUP:group; do
    signal=${case%%:*} target=${case#*:}
    number=$(kill -l "$signal")

    # Its own process group, so that the group can be signalled as a terminal would. A script's
    # background job starts with SIGINT ignored, which the renderer leaves so (as it must under
    # nohup); a terminal's foreground job has it at its default, as env gives it back here.
    setsid env --default-signal=INT "$tool" --out-dir out --jobs 2 a.wav b.wav --block 16 --mass 0.5 > batch.log 2>&1 &
    batch=$!

    both_writing=false
    for _ in $(seq 3000); do # up to half a minute on a busy machine
        if compgen -G "out/.a.wav.tavorn-*" > /dev/null && compgen -G "out/.b.wav.tavorn-*" > /dev/null; then
            both_writing=true
            break
        fi
        kill -0 "$batch" 2>/dev/null || break
        sleep 0.01
    done
    if ! $both_writing; then
        fail "SIG$signal: the batch never had both temporary files open"
        cat batch.log >&2
    fi

    if [ "$target" = group ]; then
        kill "-$signal" -- "-$batch"
    else
        kill "-$signal" "$batch"
    fi
    status=0
    { wait "$batch"; } 2> /dev/null || status=$? # without bash's note of how it ended

    [ "$status" -eq $((128 + number)) ] || fail "SIG$signal to the $target: exit status $status, not $((128 + number))"
    if kill -0 -- "-$batch" 2>/dev/null; then
        fail "SIG$signal to the $target: renders of the batch are still running after it ended"
        kill -KILL -- "-$batch" 2>/dev/null || true
        sleep 0.5
    fi
    batch=""
    listing_after=$(ls -A out)
    [ "$listing_after" = "$listing_before" ] \
        || fail "SIG$signal to the $target: out/ held '$listing_before' and now holds '$(echo $listing_after)'"
    [ "$(cat out/a.wav 2>/dev/null)" = "an earlier render" ] || fail "SIG$signal to the $target: the earlier out/a.wav was changed"
    # What the next case starts from: only the earlier file.
    find out -mindepth 1 ! -name a.wav -delete
    printf 'an earlier render' > out/a.wav

    [ "$failures" -gt 0 ] || echo "ok    SIG$signal to the $target: exit $status, out/ as it was"
done

exit $((failures > 0))
