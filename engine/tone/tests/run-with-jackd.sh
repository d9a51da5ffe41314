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
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
# Ready when a client sees its ports: polled, bounded at 10 s.
for _ in $(seq 100); do
    JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || { echo "jackd exited before it served"; exit 1; }
    sleep 0.1
done
LUMETRA_JACK_SERVER="$name" "$@"
