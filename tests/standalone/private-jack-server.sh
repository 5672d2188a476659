# The JACK server a Standalone check plays through: its own, on the dummy driver, so that neither
# a sound card nor the user's server is touched. Sourced by the checks.
#
# A server killed outright cannot take itself out of JACK's registry of servers, which holds only
# a few: the next one of the same name takes over its entry. So a check's server has the same
# name on every run with the same Standalone (and another for another build tree, which may run
# at once), and the files a killed one leaves under that name go when the check ends. Its shared
# memory stays until the next server starts; few ports keep that small.
#
# Sourcing it also makes the check's scratch folder ($scratch) and takes away, however the check
# ends, the Standalone it started ($app_pid), the server (killed outright: a check may leave it
# stopped) and what the server leaves behind.

scratch=$(mktemp -d)
jackd_pid="" app_pid=""
end_private_jack_check()
{
    [ -z "$app_pid" ] || kill "$app_pid" 2> /dev/null || true
    [ -z "$jackd_pid" ] || kill -KILL "$jackd_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$scratch"
    forget_private_jack_server
}
trap end_private_jack_check EXIT

# start_private_jack_server NAME APP: starts the server NAME-<a sum of APP's path> as the default
# one for what follows, sets $jackd_pid, and waits until it answers. A server that never answers
# ends the check with what it said: JACK's registry is shared by every build tree on the machine,
# and once it is full ("Too many servers already active") the Standalone would only report that
# no device opens, which reads like a fault of its own.
start_private_jack_server()
{
    jack_server="$1-$(printf '%s' "$2" | cksum | cut -d ' ' -f 1)"
    export JACK_DEFAULT_SERVER="$jack_server" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd --no-realtime --port-max 32 -n "$jack_server" -d dummy -r 48000 -p 256 > "$scratch/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 100); do
        jack_lsp > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "FAIL  the check's own JACK server $jack_server did not start:" >&2
    sed 's/^/      /' "$scratch/jackd.log" >&2
    exit 1
}

# The semaphores and sockets a killed server leaves under its name.
forget_private_jack_server()
{
    [ -n "${jack_server:-}" ] || return 0
    rm -f /dev/shm/jack_sem.*_"$jack_server"_* /dev/shm/jack_"$jack_server"_*
}
