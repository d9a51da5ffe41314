#!/bin/sh
# Runs a test that needs a display: on the one there is, else under xvfb-run, else the
# test itself skips (or fails, when LUMETRA_REQUIRE_SMOKE is set) and says why.
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
fi
exec "$@"
