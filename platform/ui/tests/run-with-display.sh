#!/bin/sh
# Runs a test that needs a display: on the one there is, else on an X server of its own,
# else the test itself skips (or fails, when LUMETRA_REQUIRE_SMOKE is set) and says why.
# The server picks a free display number itself (-displayfd): tests run side by side never
# share a server, so one run's end cannot take another's display away. -noreset: by default the
# server resets when its last client leaves, and a test connecting in that moment finds no display.
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && command -v Xvfb >/dev/null 2>&1; then
    number=$(mktemp) || exit 1
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$number" 2>/dev/null &
    server=$!
    tries=0
    while [ ! -s "$number" ] && kill -0 "$server" 2>/dev/null && [ $tries -lt 400 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    if [ -s "$number" ]; then
        DISPLAY=":$(head -n 1 "$number")"
        export DISPLAY
    fi
    rm -f "$number"
    "$@"
    status=$?
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    exit $status
fi
exec "$@"
