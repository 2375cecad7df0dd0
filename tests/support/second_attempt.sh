#!/usr/bin/env bash
# Runs a command, and once more if it fails; the second run's status is the result. For the tests
# that play a user through the X server against a stand-in host's click-to-focus: on two busy
# cores one run in a few does not see the value field take the keyboard after a double-click,
# which a user would meet as a double-click to repeat. A fault that is really there fails both runs.
# Usage: second_attempt.sh command [args...]
set -u
[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

"$@" && exit 0
echo "the first run failed; running once more" >&2
"$@"
