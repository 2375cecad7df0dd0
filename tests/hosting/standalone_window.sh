#!/usr/bin/env bash
# Starts the standalone application under a private home and looks at its window: it must hold
# the editor at its base size (the UI settings ask for the interface scale 1.0), and the editor's header
# must show at the window's top-left. With ImageMagick present, pictures of the window go into the
# given folder, one as it opens and one with Anti-Key switched on by a click (xdotool).
set -u
app="$1"
shots="$2"
. "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: ctest runs this on a display of its own (tests/support/with_own_display.sh)" >&2
    exit 1
fi

scratch=$(mktemp -d)
mkdir -p "$scratch/home" "$scratch/config/Fenwarp Audio/Kestrelwave" "$shots"
# The editor opens at the interface scale kept in the UI settings.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<KestrelwaveUI guiScale="1.0"/>\n' \
    >"$scratch/config/Fenwarp Audio/Kestrelwave/ui_settings.xml"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$app" >"$scratch/out.log" 2>&1 &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT

# The window may show before the editor has given it its final size: wait for that size.
width=0
height=0
sized_or_ended() {
    process_ended "$pid" && return 0
    local geometry
    geometry=$(xwininfo -root -tree 2>/dev/null | grep '"Kestrelwave": ("Kestrelwave"' | head -1 \
               | sed -nE 's/.* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3 \4/p')
    [ -n "$geometry" ] || return 1
    read -r width height x y <<<"$geometry"
    # The wrapper adds its title bar and notice above the editor and a one-pixel border around it.
    [ "$width" -eq 1202 ] && [ "$height" -ge 821 ]
}
wait_until 60 sized_or_ended

if process_ended "$pid"; then
    echo "the application ended early:" >&2
    cat "$scratch/out.log" >&2
    exit 1
fi

echo "window ${width}x${height}"

if [ "$width" -ne 1202 ] || [ "$height" -lt 821 ]; then
    echo "no window holding a 1200 x 820 editor appeared" >&2
    exit 1
fi

editor_x=$((x + 1))
editor_y=$((y + height - 821))
sleep 1

magick_convert=$(command -v convert-im6.q16 || command -v convert || true)
if command -v import >/dev/null 2>&1 && [ -n "$magick_convert" ]; then
    # The colour of the screen's pixel at x, y, as RRGGBB.
    pixel=""
    read_pixel() {
        import -window root "$scratch/root.png"
        pixel=$("$magick_convert" "$scratch/root.png" -format "%[hex:p{$1,$2}]" info:)
        pixel=${pixel:0:6}
    }
    pixel_is() { read_pixel "$1" "$2"; [ "$pixel" = "$3" ]; }

    # The header's background, left of the logo ring: skin "Deep Space".
    wait_until 30 pixel_is $((editor_x + 5)) $((editor_y + 40)) 070B18
    header=$pixel

    "$magick_convert" "$scratch/root.png" -crop "${width}x${height}+${x}+${y}" +repage "$shots/standalone-window.png"

    if [ "$header" != "070B18" ]; then
        echo "the editor's header is not where it belongs (pixel $header)" >&2
        exit 1
    fi

    if command -v xdotool >/dev/null 2>&1; then
        xdotool mousemove $((editor_x + 250)) $((editor_y + 32)) click 1

        # The info bar under the header tells that Anti-Key is on.
        wait_until 30 pixel_is $((editor_x + 3)) $((editor_y + 70)) 3D1060
        bar=$pixel

        "$magick_convert" "$scratch/root.png" -crop "${width}x${height}+${x}+${y}" +repage "$shots/standalone-window-antikey.png"

        if [ "$bar" != "3D1060" ]; then
            echo "a click on the Anti-Key toggle did not show the info bar (pixel $bar)" >&2
            exit 1
        fi
    fi
fi

kill -INT "$pid"
wait_until 60 process_ended "$pid"

if ! process_ended "$pid"; then
    echo "the application did not quit after SIGINT" >&2
    exit 1
fi

wait "$pid"
exit $?
