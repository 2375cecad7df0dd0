#!/usr/bin/env bash
# Starts the standalone application with a private home, checks that its window appears and
# that it is still running after a few seconds, then asks it to quit with SIGINT and expects
# a clean exit.
set -u
app="$1"
. "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: ctest runs this on a display of its own (tests/support/with_own_display.sh)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config"

# In sanitizer builds, X11 libraries that JUCE loads and unloads at run time leave unreachable
# blocks at exit that cannot be attributed; leak checking of the whole process is left to the
# test executables.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

# The application looks for a JACK server at start: point it at a name no server carries, so that
# a JACK server the user runs is never joined.
export JACK_DEFAULT_SERVER="kestrelwave-smoke-absent-$$"

HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$app" >"$scratch/out.log" 2>&1 &
pid=$!

window_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Kestrelwave"'; }
window_shown_or_ended() { process_ended "$pid" || window_shown; }

if command -v xwininfo >/dev/null 2>&1; then
    wait_until 60 window_shown_or_ended
else
    sleep 2
fi

if process_ended "$pid"; then
    echo "the application ended early:" >&2
    cat "$scratch/out.log" >&2
    wait "$pid"
    exit 1
fi

if command -v xwininfo >/dev/null 2>&1 && ! window_shown; then
    echo "no window named Kestrelwave appeared" >&2
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi

sleep 1
kill -INT "$pid"
wait_until 60 process_ended "$pid"

if ! process_ended "$pid"; then
    echo "the application did not quit after SIGINT" >&2
    kill -KILL "$pid"
    exit 1
fi

wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
    echo "the application exited with status $status:" >&2
    cat "$scratch/out.log" >&2
    exit 1
fi

if ! grep -q '  INFO   Load  Kestrelwave v6.0.8.1 \[Standalone\] on ' "$scratch/config/Fenwarp Audio/Kestrelwave/supportlog"; then
    echo "the support log has no Load line naming the standalone wrapper" >&2
    exit 1
fi
exit 0
