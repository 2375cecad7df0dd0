#!/usr/bin/env bash
# Checks when again_if_leak_check_crashed.sh runs a command a second time: only after
# LeakSanitizer's own check crashed in a run whose tests all passed.
set -u
wrapper="$(dirname "${BASH_SOURCE[0]}")/again_if_leak_check_crashed.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in test program: prints the lines it is given on its first run, then exits 1; on any
# later run it passes. The number of runs is counted in a file.
cat > "$work/program" <<'PROGRAM'
#!/usr/bin/env bash
runs=$(( $(cat "$COUNT_FILE" 2>/dev/null || echo 0) + 1 ))
echo "$runs" > "$COUNT_FILE"
[ "$runs" -gt 1 ] && { echo "[  PASSED  ] 3 tests."; exit 0; }
printf '%b\n' "$FIRST_OUTPUT"
exit 1
PROGRAM
chmod +x "$work/program"

failures=0
# check <what> <first run's output> <expected exit status> <expected number of runs>
check() {
    local count="$work/count-$RANDOM"
    COUNT_FILE=$count FIRST_OUTPUT=$2 bash "$wrapper" "$work/program" > /dev/null 2>&1
    local status=$? runs
    runs=$(cat "$count")
    if [ "$status" -ne "$3" ] || [ "$runs" -ne "$4" ]; then
        echo "FAILED: $1: exit status $status after $runs run(s), expected $3 after $4"
        failures=$(( failures + 1 ))
    fi
}

crash="==1==LeakSanitizer has encountered a fatal error."
check "the check crashed after passing tests" "[  PASSED  ] 3 tests.\n$crash" 0 2
check "a failed test, then the check crashed" "[  FAILED  ] Suite.Case (5 ms)\n$crash" 1 1
check "a leak report" "ERROR: LeakSanitizer: detected memory leaks\n$crash" 1 1
check "a failure without the crash" "[  FAILED  ] Suite.Case (5 ms)" 1 1

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $(( failures > 0 ))
