#!/usr/bin/env bash
# The Standalone with an output chosen and the input left at "<< none >>" says that nothing
# comes in (its meters would never move), and says nothing once an input is chosen; and the
# window opens at the size it was left at. Playing through a JACK server of the test's own (the
# dummy driver). Needs an X display (CTest runs under xvfb-run in ./test.sh).
#
# usage: tests/standalone/check-input-hint-and-window-size.sh STANDALONE_APP
set -euo pipefail
app="$1"
for tool in jackd jack_lsp xwininfo xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is missing: tools/install-debian-packages.sh installs it" >&2; exit 1; }
done

source "$(dirname "$0")/private-jack-server.sh"
start_private_jack_server tavorn-input-hint "$app"

failures=0
fail() { echo "FAIL  $*" >&2; failures=$((failures + 1)); }

# Starts the Standalone with the saved settings given (the device's input channels as JUCE
# keeps them, "0" for none; the window's size) and waits until its bar has said something.
start()
{
    local input_channels="$1" size_lines="$2"
    mkdir -p "$scratch/.config"
    rm -f "$scratch/status"
    cat > "$scratch/.config/Vellurant TAVORN.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="$input_channels"
                 audioDeviceOutChans="11"/>
  </VALUE>
  $size_lines
</PROPERTIES>
SETTINGS
    HOME="$scratch" TAVORN_STATUS_FILE="$scratch/status" "$app" 2> "$scratch/stderr" > /dev/null &
    app_pid=$!
    for _ in $(seq 300); do
        [ -e "$scratch/status" ] && break
        sleep 0.1
    done
    sleep 1 # the device opens, and the bar looks again
}

stop()
{
    kill "$app_pid" 2> /dev/null || true
    wait "$app_pid" 2> /dev/null || true
    app_pid=""
}

start 0 ""
said=$(cat "$scratch/status" 2> /dev/null || true)
[[ $said == "No audio input: 'system' (JACK) plays, but its input is set to none"* ]] \
    || fail "with the input at none, the window said: '${said}'"
grep -q "No audio input" "$scratch/stderr" || fail "with the input at none, stderr said nothing of it"
stop

start 11 ""
said=$(cat "$scratch/status" 2> /dev/null || true)
[ -z "$said" ] || fail "with an input chosen, the window said: '$said'"
stop

# "WIDTH HEIGHT" of the window, once it is on the display.
window_size()
{
    local size=""
    for _ in $(seq 50); do
        size=$(xwininfo -root -tree 2> /dev/null | sed -n 's/.*"Vellurant TAVORN": .* \([0-9]*\)x\([0-9]*\)+.*/\1 \2/p' | head -1 || true)
        [ -n "$size" ] && break
        sleep 0.1
    done
    echo "$size"
}

# The size it was left at, for two sizes (the editor keeps its aspect ratio: sizes of that
# ratio); the window is as wide as the editor.
for width in 1000 800; do
    start 11 "<VALUE name=\"editorWidth\" val=\"$width\"/> <VALUE name=\"editorHeight\" val=\"$((width * 460 / 720))\"/>"
    size=$(window_size)
    stop
    read -r shown _ <<< "$size"
    [ "${shown:-0}" -ge $((width - 10)) ] && [ "${shown:-0}" -le $((width + 10)) ] \
        || fail "left $width wide, the window opened at '$size'"
done

# The size is kept when the window is resized and then closed with its close button (the
# framework draws its own title bar, at the top right of the window).
start 11 ""
window=$(xdotool search --name "Vellurant TAVORN" | head -1)
xdotool windowsize "$window" 1008 700
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH - 12)) $((Y + 12)) click 1
for _ in $(seq 100); do
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2> /dev/null && fail "the Standalone did not close when its window was closed"
stop
saved=$(sed -n 's/.*name="editorWidth" val="\([0-9]*\)".*/\1/p' "$scratch/.config/Vellurant TAVORN.settings")
[ "${saved:-0}" -ge 900 ] && [ "${saved:-0}" -le 1010 ] \
    || fail "resized to 1008 wide and closed, the size saved is '${saved}'"

[ "$failures" -eq 0 ] && echo "ok    the input hint and the window's size"
exit $((failures > 0))
