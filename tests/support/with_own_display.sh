#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, WIDTHxHEIGHT at 24 bits, and stops the display
# when the command ends; the command's exit status is passed on. Tests that put windows on the
# screen, send real input or read the screen back run through it, so that tests running in
# parallel never share a pointer, a keyboard focus or a screen, and none depends on the display
# of whoever runs them.
# Usage: with_own_display.sh WIDTHxHEIGHT command [args...]
set -u

if [ $# -lt 2 ] || ! [[ "$1" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "usage: $0 WIDTHxHEIGHT command [args...]" >&2
    exit 2
fi
size=$1
shift

for tool in Xvfb xauth; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing (Debian: xvfb, xauth)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrelwave-display.XXXXXX")
server=""
command=""

# A signal to this script ends the command too (ctest's time-out ends all of them itself).
cleanup() {
    [ -n "$command" ] && kill -TERM "$command" 2>/dev/null
    if [ -n "$server" ]; then
        kill -TERM "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Only clients that hold this cookie may connect. The server accepts every cookie in its file,
# whatever display the entry names, so the file is written before the server picks its number.
export XAUTHORITY="$scratch/Xauthority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null

# -displayfd: the server takes the first free display number itself (no race with other servers
# starting at the same time) and writes it once it accepts clients. Nothing tested draws with
# OpenGL, and loading the GL driver is most of the server's start-up time.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -extension GLX -auth "$XAUTHORITY" \
    3>"$scratch/display" 2>"$scratch/server.log" &
server=$!

number=""
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    number=$(cat "$scratch/display" 2>/dev/null)
    [[ "$number" =~ ^[0-9]+$ ]] && break
    number=""
    if ! kill -0 "$server" 2>/dev/null; then
        break
    fi
    sleep 0.05
done

if [ -z "$number" ]; then
    echo "the virtual X display did not start:" >&2
    cat "$scratch/server.log" >&2
    exit 1
fi

xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
export DISPLAY=":$number"

# Run in the background so that a signal is acted on at once, not when the command ends.
"$@" &
command=$!
wait "$command"
status=$?
command=""
exit "$status"
