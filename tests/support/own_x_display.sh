#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb on the first free display number), so that a
# test that moves the real pointer and types through the X server never meets the windows,
# clicks or keys of another test running at the same time. The command sees
# KESTRELWAVE_OWN_X_DISPLAY=1; the tests that drive the pointer refuse to run without it.
# Usage: own_x_display.sh WIDTHxHEIGHT command [args...]
set -uo pipefail

size=$1
shift

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Xvfb writes the display number it took once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!

for _ in $(seq 1 200); do
    [ -s "$scratch/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done

if [ ! -s "$scratch/display" ]; then
    echo "no X server could be started:" >&2
    cat "$scratch/xvfb.log" >&2
    kill "$server" 2>/dev/null
    exit 1
fi

export DISPLAY=":$(head -n 1 "$scratch/display")"
export KESTRELWAVE_OWN_X_DISPLAY=1

"$@"
status=$?

kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
