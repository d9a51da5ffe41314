#!/bin/sh
# Runs a test that needs a display: on the one there is, else on an X server of its own,
# else the test itself skips (or fails, when LUMETRA_REQUIRE_SMOKE is set) and says why.
# The server picks a free display number itself (-displayfd): tests run side by side never
# share a server, so one run's end cannot take another's display away. -noreset: by default the
# server resets when its last client leaves, and a test connecting in that moment finds no display.
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && command -v Xvfb >/dev/null 2>&1; then
    fifo=$(mktemp -d) || exit 1
    mkfifo "$fifo/number" || exit 1
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo/number" 2>/dev/null &
    server=$!
    # The server writes its number once it takes connections; the read ends then, or with
    # nothing when the server ends first, and gives up after 20 s.
    number=$(timeout 20 sh -c 'head -n 1 <"$1"' sh "$fifo/number")
    rm -rf "$fifo"
    if [ -n "$number" ]; then
        DISPLAY=":$number"
        export DISPLAY
    fi
    "$@"
    status=$?
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    exit $status
fi
exec "$@"
