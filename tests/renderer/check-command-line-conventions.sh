#!/usr/bin/env bash
# What scripts and shells rely on, met as they meet it: exit statuses that tell a wrong command
# line (2) from a render that failed (1), --quiet, "--" before a file named like an option, the
# JSON summary read by jq and Python, standard output as the state or the picture, a terminal
# refused as audio's source or destination (a real pseudo-terminal, through Python's pty), and
# a render under nohup outliving the hang-up.
#
# usage: tests/renderer/check-command-line-conventions.sh TAVORN_RENDER
set -uo pipefail
tool="$1"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status()
{
    local want="$1" got="$2" what="$3"
    [[ "$got" == "$want" ]] || fail "$what: exit status $got, expected $want"
}

sox -n -r 48000 -c 2 -b 24 in.wav synth 0.5 sine 997 vol 0.25

# Usage errors: 2 and one line; a render that fails: 1.
for arguments in "--bogus in.wav out.wav" "in.wav out.wav --mass 3" "in.wav" "in.wav out.mp3" "-x in.wav out.wav"; do
    # shellcheck disable=SC2086
    "$tool" $arguments > out.txt 2> err.txt
    expect_status 2 $? "tavorn-render $arguments"
    [[ $(wc -l < err.txt) == 1 && ! -s out.txt ]] || fail "tavorn-render $arguments: not one line on stderr: $(cat err.txt out.txt)"
done
echo "not audio" > text.wav
"$tool" text.wav out.wav 2> err.txt
expect_status 1 $? "a file that is not audio"
"$tool" missing.wav out.wav 2> err.txt
expect_status 1 $? "a missing input"
[[ ! -e out.wav ]] || fail "a failed render left out.wav"

# --quiet: nothing on success, the error alone on failure.
"$tool" --quiet in.wav quiet.wav > out.txt 2> err.txt
expect_status 0 $? "--quiet"
[[ ! -s out.txt && ! -s err.txt && -s quiet.wav ]] || fail "--quiet printed: $(cat out.txt err.txt)"
"$tool" -q text.wav quiet2.wav > out.txt 2> err.txt
expect_status 1 $? "-q on a bad file"
[[ ! -s out.txt && $(wc -l < err.txt) == 1 ]] || fail "-q hid the error or said more: $(cat out.txt err.txt)"

# "--": a file whose name starts with a dash.
cp in.wav ./-x.wav
"$tool" --mass 0.5 -- -x.wav -y.wav > out.txt 2> err.txt
expect_status 0 $? "-- -x.wav -y.wav"
[[ -s ./-y.wav ]] || fail "-- -x.wav -y.wav wrote nothing: $(cat err.txt)"

# A batch of such files: each file's render is given its names after "--" too.
mkdir -p batch
"$tool" --quiet --out-dir batch -- -x.wav in.wav > out.txt 2> err.txt
expect_status 0 $? "a batch with -x.wav"
[[ -s batch/-x.wav && -s batch/in.wav && ! -s out.txt ]] || fail "the batch of -x.wav: $(cat out.txt err.txt)"

# The JSON summary, read by the tools scripts use; its figures are the words' figures.
"$tool" in.wav json.wav --mass 0.3 --json > summary.json 2> err.txt
expect_status 0 $? "--json"
[[ $(wc -l < summary.json) == 1 ]] || fail "--json is not one line: $(cat summary.json)"
jq -e '.input_file == "in.wav" and .output_file == "json.wav" and .channels == 2 and .sample_rate == 48000
       and (.loudness_out.integrated_lufs | type) == "number" and (.output.rms_dbfs | type) == "number"
       and .clipped_samples == null and (.warnings | length) == 0' summary.json > /dev/null \
    || fail "jq does not find the fields: $(cat summary.json)"
"$tool" in.wav words.wav --mass 0.3 > words.txt
python3 - summary.json words.txt <<'PY' || fail "the JSON and the words disagree"
import json, re, sys
summary = json.load(open(sys.argv[1]))
words = open(sys.argv[2]).read()
loudness = re.search(r"loudness out: +(\S+) LUFS integrated, range (\S+) LU, true peak (\S+) dBTP", words)
levels = re.search(r"output: +peak (\S+) dBFS, RMS (\S+) dBFS", words)
assert float(loudness[1]) == summary["loudness_out"]["integrated_lufs"], (loudness[1], summary)
assert float(loudness[3]) == summary["loudness_out"]["true_peak_dbtp"], (loudness[3], summary)
assert float(levels[1]) == summary["output"]["peak_dbfs"] and float(levels[2]) == summary["output"]["rms_dbfs"], summary
PY
# With the render on standard output the JSON goes to stderr, alone.
"$tool" in.wav - --json 2> summary.json | sox -V1 -t wav - -n stat 2> /dev/null
jq -e '.output_file == "-"' summary.json > /dev/null || fail "the JSON beside a streamed render: $(cat summary.json)"

# Standard output as the state or the picture, and not as two things at once.
"$tool" in.wav state-out.wav --save-state - > state.bin 2> words.txt
expect_status 0 $? "--save-state -"
"$tool" in.wav state-again.wav --state state.bin --save-state state2.bin > /dev/null 2>&1
expect_status 0 $? "the state written to stdout, loaded"
grep -q "loudness out:" words.txt || fail "the summary did not go to stderr beside the state"
[[ ! -e ./- ]] || fail "--save-state - made a file named '-'"
"$tool" in.wav pic-out.wav --report - > picture.png 2> /dev/null
[[ $(file -b --mime-type picture.png) == image/png ]] || fail "--report - did not write a PNG to stdout"
"$tool" in.wav - --report=- > /dev/null 2> err.txt
expect_status 2 $? "OUT - with --report=-"

# The output's figures are the written file's: a sine at +1.9 dBFS (float) clipped to 16 bits
# reads the true peak ffmpeg's EBU R128 meter finds in the file, not the engine's +1.9 dBTP;
# and a render that changes nothing reads the same RMS in and out (over the same span).
ffmpeg -nostdin -y -loglevel error -f lavfi -i "sine=frequency=997:sample_rate=48000:duration=1" \
    -af "volume=10,pan=stereo|c0=c0|c1=c0" -c:a pcm_f32le hot.wav
"$tool" hot.wav clipped.wav --format pcm16 --json > clipped.json
theirs=$(ffmpeg -nostdin -hide_banner -i clipped.wav -af ebur128=peak=true -f null - 2>&1 | grep -A1 "True peak:" | grep -oE -- '-?[0-9.]+')
jq -e --argjson theirs "$theirs" '(.loudness_out.true_peak_dbtp - $theirs | fabs) <= 0.2 and .output.peak_dbfs == 0
       and .output_peak_before_quantising_dbfs > 1.5 and .clipped_samples > 0' clipped.json > /dev/null \
    || fail "the clipped 16-bit render's figures are not its file's (ffmpeg: $theirs dBTP): $(cat clipped.json)"
"$tool" in.wav unchanged.wav --style classic --json > unchanged.json
jq -e '.input.rms_dbfs == .output.rms_dbfs and .loudness_in.integrated_lufs == .loudness_out.integrated_lufs' unchanged.json > /dev/null \
    || fail "a render that changes nothing reads differently in and out: $(cat unchanged.json)"

# A terminal is neither audio's source nor its destination: one line, status 2, nothing waits.
cat > on-terminal.py <<'PY'
import os, pty, sys, select, time
# Runs the command with stdin, stdout and stderr on a fresh pseudo-terminal; prints its exit
# status and what it showed, or "hung" when it waited for the terminal.
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
shown, deadline = b"", time.time() + 20
while time.time() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.2)
    if ready:
        try:
            data = os.read(fd, 4096)
        except OSError:
            data = b""
        if not data:
            break
        shown += data
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        break
else:
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    print("hung")
    sys.exit(0)
if not done:
    _, status = os.waitpid(pid, 0)
print(os.waitstatus_to_exitcode(status))
sys.stdout.write(shown.decode(errors="replace"))
PY
for arguments in "in.wav -" "- out-tty.wav" "in.wav state-tty.wav --save-state -"; do
    # shellcheck disable=SC2086
    python3 on-terminal.py "$tool" $arguments > tty.txt
    [[ $(head -1 tty.txt) == 2 ]] || fail "tavorn-render $arguments on a terminal: $(cat tty.txt)"
    [[ $(tail -n +2 tty.txt | wc -l) == 1 ]] || fail "tavorn-render $arguments on a terminal said more than one line: $(cat tty.txt)"
    grep -q "is a terminal" tty.txt || fail "tavorn-render $arguments on a terminal: $(cat tty.txt)"
done

# nohup: the hang-up that ends the session does not end the render. The render is slowed by a
# small block so it is still running when the hang-up comes.
sox -n -r 48000 -c 2 -b 24 long.wav synth 30 sine 440 vol 0.2
nohup "$tool" long.wav nohup.wav --block 1 > /dev/null 2>&1 &
render=$!
for _ in $(seq 100); do
    compgen -G ".nohup.wav.tavorn-*" > /dev/null && break
    sleep 0.1
done
kill -HUP "$render"
sleep 0.5
if kill -0 "$render" 2> /dev/null; then
    kill -TERM "$render"
    wait "$render"
    expect_status 143 $? "the render under nohup, stopped by TERM afterwards"
else
    wait "$render"
    fail "the render under nohup ended on SIGHUP (status $?)"
fi
compgen -G ".nohup.wav.tavorn-*" > /dev/null && fail "a temporary file was left behind"

# A batch under nohup: the hang-up sent to its whole process group reaches every render, and
# none of them ends on it.
mkdir -p nohup-batch
setsid nohup "$tool" --out-dir nohup-batch --jobs 2 long.wav in.wav --block 1 > /dev/null 2>&1 &
batch=$!
for _ in $(seq 100); do
    compgen -G "nohup-batch/.long.wav.tavorn-*" > /dev/null && break
    sleep 0.1
done
kill -HUP -- "-$batch"
sleep 0.5
if kill -0 "$batch" 2> /dev/null && compgen -G "nohup-batch/.long.wav.tavorn-*" > /dev/null; then
    kill -TERM "$batch"
    wait "$batch"
    expect_status 143 $? "the batch under nohup, stopped by TERM afterwards"
else
    wait "$batch"
    fail "the batch under nohup, or its render, ended on SIGHUP (status $?)"
fi
compgen -G "nohup-batch/.*.tavorn-*" > /dev/null && fail "the batch left a temporary file behind"

if ((failures > 0)); then
    echo "$failures failures"
    exit 1
fi
echo "all conventions hold"
