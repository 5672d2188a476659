#!/usr/bin/env bash
# The Standalone playing through a JACK server of the test's own (the dummy driver), which then
# stalls and is killed mid-run: the window and stderr must say that the device stopped, rather
# than the Standalone going silent without a word, and say so when it plays again.
# Needs an X display (CTest runs under xvfb-run in ./test.sh).
#
# usage: tests/standalone/check-device-gone.sh STANDALONE_APP
set -euo pipefail
app="$1"
for tool in jackd jack_lsp; do
    command -v "$tool" > /dev/null || { echo "$tool is missing: install jackd2" >&2; exit 1; }
done

source "$(dirname "$0")/private-jack-server.sh"
start_private_jack_server tavorn-device-gone "$app"

# A home of its own: the user's settings untouched, and JACK as the saved device, so that a
# sound card, if there is one, is not chosen instead.
mkdir -p "$scratch/.config"
cat > "$scratch/.config/Vellurant TAVORN.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
SETTINGS

failures=0
fail()
{
    echo "FAIL  $*" >&2
    failures=$((failures + 1))
}

HOME="$scratch" TAVORN_STATUS_FILE="$scratch/status" "$app" 2> "$scratch/stderr" > /dev/null &
app_pid=$!

# What the window's bar says (the Standalone writes it to TAVORN_STATUS_FILE as it shows it),
# once it matches the pattern (an empty one: the bar is hidden), within the seconds given.
wait_for_status()
{
    local pattern="$1" seconds="$2"
    for _ in $(seq $((seconds * 10))); do
        if [ -z "$pattern" ]; then
            [ -e "$scratch/status" ] && [ ! -s "$scratch/status" ] && return 0
        else
            grep -qE "$pattern" "$scratch/status" 2> /dev/null && return 0
        fi
        kill -0 "$app_pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Playing: its ports are on the server and the bar is hidden.
playing=false
for _ in $(seq 200); do
    if [ "$(jack_lsp 2> /dev/null | grep -vc '^system:')" -gt 0 ] && [ -e "$scratch/status" ] && [ ! -s "$scratch/status" ]; then
        playing=true
        break
    fi
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.1
done
if ! $playing; then
    fail "the Standalone never played through the test's JACK server"
    cat "$scratch/stderr" "$scratch/jackd.log" >&2
    exit 1
fi
echo "ok    playing through the test's JACK server"
sleep 1

where_to_choose="TAVORN is silent; choose one in Options > Audio/MIDI Settings\.\.\."
# The line stderr says for it: once, and only once.
check_stderr()
{
    local pattern="$1" what="$2" said
    said=$(grep -E "^Vellurant TAVORN: ${pattern#^}" "$scratch/stderr" || true)
    if [ -n "$said" ] && [ "$(grep -c . <<< "$said")" -eq 1 ]; then
        echo "ok    $what, stderr says: $said"
    else
        fail "$what, stderr said: ${said:-nothing}"
        cat "$scratch/stderr" >&2
    fi
}
check_window()
{
    local pattern="$1" what="$2"
    if wait_for_status "$pattern" 10; then
        echo "ok    $what, the window says: $( [ -n "$pattern" ] && cat "$scratch/status" || echo "nothing (the bar is hidden)")"
    else
        fail "$what, the window said: $(cat "$scratch/status" 2> /dev/null || echo nothing)"
    fi
}

# A server that stops serving without quitting: its clients are asked for nothing.
kill -STOP "$jackd_pid"
stalled="^The audio device stopped: 'system' \(JACK\) has asked for no audio for 2 seconds: its audio server may have quit, or it was unplugged\. $where_to_choose$"
check_window "$stalled" "the server stalled"
check_stderr "$stalled" "the server stalled"

kill -CONT "$jackd_pid"
check_window "" "the server went on"
check_stderr "^Playing again through 'system' \(JACK\)\.$" "the server went on"

kill -KILL "$jackd_pid"
wait "$jackd_pid" 2> /dev/null || true
jackd_pid=""
gone="^The audio device stopped: 'system' \(JACK\) went away: its audio server quit or it was unplugged\. $where_to_choose$"
check_window "$gone" "the server was killed"
check_stderr "$gone" "the server was killed"
kill -0 "$app_pid" 2> /dev/null || fail "the Standalone did not survive its server"

exit $((failures > 0))
