# Sourced by the standalone application's test scripts.

# Runs the command again and again, a tenth of a second apart, until it succeeds (status 0) or
# SECONDS have passed (status 1). The deadlines given are generous: a wait that succeeds ends as
# soon as its condition holds, and a busy machine or a sanitizer build can be many times slower
# than a quiet one.
# Usage: wait_until SECONDS command [args...]
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
    return 0
}

# Whether the process PID has ended.
process_ended() { ! kill -0 "$1" 2>/dev/null; }
