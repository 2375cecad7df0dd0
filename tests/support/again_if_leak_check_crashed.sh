#!/usr/bin/env bash
# Runs a test command of the sanitizer build, and once more only when LeakSanitizer's own
# exit-time check crashed ("LeakSanitizer has encountered a fatal error": its tracer thread died
# while stopping the process's threads, one run in a few for the CLAP host tests) after every
# test had passed. Every other failure, a leak report or a failed test followed by that crash
# included, is the result as it stands.
# Usage: again_if_leak_check_crashed.sh command [args...]
set -u
[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

output=$(mktemp)
trap 'rm -f "$output"' EXIT

"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}

if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$output" \
    && ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$output" \
    && ! grep -qF "[  FAILED  ]" "$output"; then
    echo "LeakSanitizer's own check crashed; running once more" >&2
    "$@"
    status=$?
fi

exit "$status"
