#!/usr/bin/env bash
# The code is layered engine → components/look → components → editor → targets: a file includes
# only from its own layer or the ones below it, so a view never reaches into the window's code and
# the engine builds without any of it. Prints every include that points up; fails if there is one.
# Usage: check_layers.sh <source root>
set -u
root=${1:?usage: $0 <source root>}
cd "$root" || exit 2

status=0

# check <folder> <extended regex of the project includes it may use>
check() {
    local folder=$1 allowed=$2 found
    found=$(grep -rn --include='*.h' --include='*.cpp' -E '^#include "(engine|components|editor|targets)/' "$folder" \
            | grep -v -E "^[^:]+:[0-9]+:#include \"($allowed)")
    if [ -n "$found" ]; then
        echo "$found"
        status=1
    fi
}

check engine          'engine/'
check components/look 'engine/|components/look/'
check components      'engine/|components/'
check editor          'engine/|components/|editor/'

[ "$status" -eq 0 ] && echo "every include points down"
exit "$status"
