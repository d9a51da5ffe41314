#!/usr/bin/env bash
# Runs a command with a JACK server of its own (the dummy driver, no sound card), named in
# LUMETRA_JACK_SERVER, and stops the server by its process id afterwards. Without jackd it
# skips (exit 77), unless LUMETRA_REQUIRE_SMOKE is set, which makes that a failure.
set -u
if ! command -v jackd >/dev/null 2>&1; then
    echo "jackd is not installed: install jackd2 to run the JACK tests"
    if [ -n "${LUMETRA_REQUIRE_SMOKE:-}" ] && [ "${LUMETRA_REQUIRE_SMOKE}" != 0 ]; then exit 1; fi
    exit 77
fi
name="lumetra-test-$$"
# Servers starting or stopping at the same moment race in JACK's registry: both hold the lock
# that the tests' own servers take (JackTestServer.h), so tests may run side by side.
lock=/tmp/lumetra-jackd.lock
registry() { # registry COMMAND...: runs it holding the lock (without it when it cannot be made)
    { : >>"$lock"; } 2>/dev/null
    if { exec 9<"$lock"; } 2>/dev/null; then
        flock 9; "$@"; local rc=$?; exec 9>&-; return $rc
    fi
    "$@"
}
said=$(mktemp)
start() { # 0: it serves, 1: it failed, 2: the registry has no room for it
    JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" -d dummy -r 48000 -p 256 >"$said" 2>&1 9>&- &
    server=$!
    # Ready when a client sees its ports: polled, bounded at 10 s.
    for _ in $(seq 100); do
        JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && return 0
        if ! kill -0 "$server" 2>/dev/null; then
            grep -q "Too many servers" "$said" && return 2
            echo "jackd exited before it served"; return 1
        fi
        sleep 0.1
    done
}
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$said"; }
trap 'registry stop' EXIT
# The registry has room for eight servers a machine: wait up to two minutes for a place.
for _ in $(seq 600); do
    registry start; started=$?
    [ $started -eq 2 ] || break
    sleep 0.2
done
[ $started -eq 0 ] || { [ $started -eq 2 ] && echo "jackd: too many servers already active on this machine"; exit 1; }
LUMETRA_JACK_SERVER="$name" "$@"
