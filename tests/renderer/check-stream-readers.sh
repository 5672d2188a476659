#!/usr/bin/env bash
# The render piped straight into the tools people pipe it into, written the way people write
# them (sox and ffmpeg told nothing of the format, Python's wave module on its standard input),
# again and again: whether a reader finds the header can depend on how the stream's first
# bytes happen to arrive. Each time the reader must get the very samples it reads from the
# same render written to a file.
#
# usage: tests/renderer/check-stream-readers.sh TAVORN_RENDER [ROUNDS]
set -euo pipefail
tool="$1"
rounds="${2:-5}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

sox -n -r 48000 -c 2 -b 24 in.wav synth 0.05 sine 440 sine 660 vol 0.5

# Raw samples from each reader: what it reads from a file, then from a pipe.
cat > wave-samples.py <<'EOF'
import sys, wave
source = sys.stdin.buffer if sys.argv[1] == "-" else sys.argv[1]
with wave.open(source, "rb") as stream:
    # A stream's length is not known: frames until it ends.
    while frames := stream.readframes(4096):
        sys.stdout.buffer.write(frames)
EOF
read_with()
{
    local reader="$1" source="$2"
    case "$reader" in
        sox) sox -V1 "$source" -t f32 - ;;
        ffmpeg) ffmpeg -nostdin -hide_banner -loglevel error -i "$source" -f f32le - ;;
        python) python3 wave-samples.py "$source" ;;
    esac
}

failures=0
checked=0
# reader, OUT's extension, the tool's further options
for case in "sox wav" "sox wav --format pcm16" "sox flac" "ffmpeg wav" "ffmpeg flac --format pcm16" \
            "python wav --format pcm16" "python wav --format pcm24"; do
    read -r reader extension options <<< "$case"
    "$tool" in.wav "file.$extension" --mass 0.7 $options > /dev/null
    read_with "$reader" "file.$extension" > expected.raw
    [ -s expected.raw ] || { echo "FAIL  $reader read nothing from file.$extension" >&2; exit 1; }

    failures_before=$failures
    for round in $(seq "$rounds"); do
        status=0
        if [ "$extension" = wav ]; then
            "$tool" in.wav - --mass 0.7 $options 2> /dev/null | read_with "$reader" - > piped.raw 2> reader.err || status=$?
        else
            # Standard output carries WAV; other formats go into a named pipe, which the reader
            # reads as its standard input all the same.
            rm -f "pipe.$extension"
            mkfifo "pipe.$extension"
            "$tool" in.wav "pipe.$extension" --mass 0.7 $options > /dev/null 2>&1 &
            read_with "$reader" - < "pipe.$extension" > piped.raw 2> reader.err || status=$?
            wait $! || status=$?
        fi
        checked=$((checked + 1))
        if [ "$status" -ne 0 ] || ! cmp -s expected.raw piped.raw; then
            echo "FAIL  $reader on a pipe of $extension${options:+ ($options)}, round $round: status $status, $(wc -c < piped.raw) bytes read of $(wc -c < expected.raw)" >&2
            sed 's/^/      /' reader.err >&2
            failures=$((failures + 1))
            break
        fi
    done
    [ "$failures" -gt "$failures_before" ] || echo "ok    $reader reads a piped $extension${options:+ ($options)} as it reads the file, $rounds times"
done

echo "$checked pipes read, $failures readers failed"
exit $((failures > 0))
