#!/usr/bin/env bash
# The product reaches into JUCE's private parts (its X11 classes, its Linux event loop's internals,
# the software renderer's state, the desktop's list of displays) only from
# components/juceinternals/, where each file says what it relies on in the JUCE version it names
# and stops the build on another. Prints every such reach found elsewhere in engine/, components/,
# editor/ and the CLAP bridge (targets/), and every source of that folder without a version guard;
# fails if there is one. (Tests and benchmarks may reach JUCE directly.)
# Usage: check_juce_internals.sh <source root>
set -u
root=${1:?usage: $0 <source root>}
cd "$root" || exit 2

seams=components/juceinternals
status=0

reaches='JUCE_GUI_BASICS_INCLUDE_XHEADERS|XWindowSystem|X11Symbols|EventLoopInternal|dispatchNextMessageOnSystemQueue|RenderingHelpers|const_cast<(juce::)?Displays|_NET_WM_USER_TIME|(struct|class) [A-Za-z_0-9]+ *: *(public +|protected +|private +)?juce::LowLevelGraphicsSoftwareRenderer'
found=$(grep -rn -E --include='*.h' --include='*.cpp' "$reaches" engine components editor targets | grep -v "^$seams/")
if [ -n "$found" ]; then
    echo "reaches into JUCE outside $seams/:"
    echo "$found"
    status=1
fi

guard='JUCE_MAJOR_VERSION != 7 \|\| JUCE_MINOR_VERSION != 0 \|\| JUCE_BUILDNUMBER != 5'
for source in "$seams"/*.cpp; do
    if ! grep -q -E "$guard" "$source" && ! grep -q '#include "components/juceinternals/JuceX11.h"' "$source"; then
        echo "no JUCE version guard: $source"
        status=1
    fi
done

[ "$status" -eq 0 ] && echo "every reach into JUCE is in $seams/, behind a version guard"
exit "$status"
